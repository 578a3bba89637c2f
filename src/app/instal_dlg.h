// CInstalDlg: the installer's one window, and the state every installer thread shares.
//
// Only the user-interface thread creates, moves, shows or paints controls. The other threads touch
// only the atomic members marked "shared" and ask for repaints by invalidating rectangles.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "controls/button_st.h"
#include "controls/resource_images.h"
#include "download/install_context.h"
#include "framework/dialog.h"
#include "framework/handle.h"

namespace Gdiplus {
class Image;
}

class CInstalDlg : public CDialog {
 public:
  explicit CInstalDlg(CWnd* parent = nullptr);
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
  InstallContext installContext;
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
  std::atomic<float> progressFraction{0.0f};            // shared
  std::string progressText;
  std::string progressShownText;
  std::atomic<int32_t> networkFailed{0};                // shared
  int32_t sloganIndex = 0;
  std::string statusText;
  std::string statusShownText;
  Gdiplus::Image* spinnerImage = nullptr;               // owned
  std::atomic<int32_t> spinnerAngle{0};                 // shared
  std::atomic<HANDLE> animationThread{nullptr};         // shared
  std::atomic<int32_t> animationRunning{1};             // shared
  std::atomic<HANDLE> workerThreads[3] = {};            // shared
  std::atomic<int32_t> keepRunning{1};                  // shared
  std::atomic<uint32_t> installStartTick{0};            // shared
  CButtonST launchButton;
  std::atomic<int32_t> downloadComplete{0};             // shared
  std::atomic<int32_t> jobsTotal{0};                    // shared
  std::atomic<int32_t> jobsDone{0};                     // shared
  std::atomic<HANDLE> installThread{nullptr};           // shared
  int32_t perMachine = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(DataExchange& dx) override;

 private:
  void SetUpControls();
  void ConfigureButton(CButtonST& button, const ResourcePicture* background, int inIcon, int outIcon);
  void PlaceControl(int id, int x, int y, int width, int height);
  void CheckSingleInstance();

  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  LRESULT OnCtlColor(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  void OnMinimize();
  void OnCloseButton();
  void OnLicenceButton();

  DECLARE_MESSAGE_MAP()
};

// Draws the capsule-shaped progress bar for the fraction into the rectangle.
void DrawProgressBar(HDC dc, float fraction, int left, int top, int right, int bottom);
