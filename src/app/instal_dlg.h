// CInstalDlg: the installer's one window, and the state every installer thread shares.
//
// Only the user-interface thread creates, moves, shows or paints controls. The other threads touch
// only the atomic members marked "shared" and ask for repaints by invalidating rectangles.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/button_st.h"
#include "controls/resource_images.h"
#include "app/progress_status.h"
#include "download/download_phase.h"
#include "download/install_context.h"
#include "telemetry/analytics_url.h"
#include "framework/com_apartment.h"
#include "framework/dialog.h"
#include "framework/handle.h"

class CInstalDlg : public CDialog {
  // Declared first: the members below that the threads share live in it. The window and every
  // thread it starts each hold a reference, so the shared state outlives the last of them.
  std::shared_ptr<DownloadPhase> phase_;
  // The new-style folder browser needs COM in a single-threaded apartment on the thread that
  // calls it; the window holds one on its own thread from construction to destruction.
  ComApartment comApartment_;

 public:
  explicit CInstalDlg(CWnd* parent = nullptr);
  // Gives a completion report still on its way a few seconds to go out.
  ~CInstalDlg() override;

  void ShowPage(int page);

  HICON appIcon;
  int currentPage = 0;
  ResourcePicture readyPicture;
  ResourcePicture installingPicture;
  ResourcePicture finishedPicture;
  CButtonST minimizeButton;
  CButtonST closeButton;
  HBRUSH hollowBrush;
  InstallContext& installContext;
  CButtonST installButton;
  CButtonST customButton;
  CButtonST agreeCheck;
  CButtonST licenceButton;
  CButtonST desktopCheck;
  CButtonST quickLaunchCheck;
  std::string installLabelText;
  std::string installDirText;
  CButtonST browseButton;
  std::string progressLabelText;
  std::atomic<float>& progressFraction;                 // shared
  std::string progressText;
  std::string progressShownText;
  std::atomic<int32_t>& networkFailed;                  // shared
  StatusLine statusLine;  // statusText, sloganIndex and the rotation clock
  std::string statusShownText;
  UniqueGdipImage spinnerImage;
  std::atomic<int32_t>& spinnerAngle;                   // shared
  std::atomic<HANDLE>& animationThread;                 // shared
  std::atomic<int32_t>& animationRunning;               // shared
  std::atomic<HANDLE> (&workerThreads)[3];              // shared
  std::atomic<int32_t>& keepRunning;                    // shared
  std::atomic<uint32_t>& installStartTick;              // shared
  CButtonST launchButton;
  std::atomic<int32_t>& downloadComplete;               // shared
  std::atomic<int32_t>& jobsTotal;                      // shared
  std::atomic<int32_t>& jobsDone;                       // shared
  std::atomic<HANDLE>& installThread;                   // shared
  int32_t perMachine = 0;
  // Where the reports of this installation go; the build's hosts unless a test says otherwise.
  ReportHosts reportHosts = ConfiguredReportHosts();
  // The detached completion report, kept only so the process can give it a bounded moment to
  // finish before it exits.
  UniqueKernelHandle completionThread;
  // The global half of the single-instance guard; the session's name is the install context's
  // instanceMutex. Both go when the window is destroyed.
  UniqueKernelHandle globalInstanceMutex;
  // From the command line, set before the window is created: /D= replaces the proposed folder
  // (the per-machine decision stays the proposal's, as after the browse button), and
  // /NOSHORTCUTS starts both shortcut boxes unticked.
  std::string commandLineFolder;
  bool commandLineNoShortcuts = false;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(DataExchange& dx) override;

 private:
  void SetUpControls();
  void ConfigureButton(CButtonST& button, const ResourcePicture* background, int inIcon, int outIcon);
  void PlaceControl(int id, int x, int y, int width, int height);
  void CheckSingleInstance();

  LRESULT OnPaint(WPARAM, LPARAM);
  void DrawSpinner(HDC dc);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  LRESULT OnCtlColor(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  void OnMinimize();
  void OnCloseButton();
  void OnInstall();
  void OnAgreeChanged();
  void OnCustomInstall();
  void OnBrowse();
  void OnLaunch();
  void OnLicenceButton();
  void EndDownloadPhase();

  DECLARE_MESSAGE_MAP()
};

// Draws the capsule-shaped progress bar for the fraction into the rectangle.
void DrawProgressBar(HDC dc, float fraction, int left, int top, int right, int bottom);
