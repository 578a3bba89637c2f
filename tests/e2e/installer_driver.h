// Driving the real Instal.exe through an installation from outside its process: which page it
// shows, whether the page is painted, choosing the install folder in its folder browser, and its
// close question.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "e2e/instal_process.h"
#include "support/ui_test_support.h"

constexpr int kReadyPage = 0;
constexpr int kInstallingPage = 1;
constexpr int kFinishedPage = 2;

// The page the window shows, told by which controls are visible; -1 when that fits no page.
int ShownPage(HWND window);
bool WaitForPage(HWND window, int page, DWORD timeoutMs);
// The page, the status line, the percentage and the window's height, for failure messages.
std::string DescribeInstaller(HWND window);

// The background picture of a page as the installer's own decoder renders it; width 0 when it
// cannot be decoded.
ScreenCapture PageArtwork(int page);
// Whether a capture of the window (origin at 0, 0) shows the page's picture at places that no
// control, mark, bar or text of that page covers. Otherwise `difference` lists the places that
// differ.
bool ShowsPageArtwork(const ScreenCapture& shown, int page, const ScreenCapture& artwork, std::string& difference);

// Picks `parent` in the installer's folder browser (browse button, selection, OK) and waits until
// the install-folder field shows the folder the installer makes of it. Empty on success,
// otherwise what went wrong.
std::string ChooseInstallFolder(const InstalProcess& installer, HWND window, const std::string& parent,
                                const std::string& expectedInstallDir);

// The installer's own message dialog (CDlg_Msg) showing `body`, or null on time-out.
HWND WaitForMessageDialog(const InstalProcess& installer, HWND window, const std::string& body, DWORD timeoutMs);

// Whether a capture of the installing page (window origin at 0, 0) shows the progress bar for
// `fraction`: green up to where the installer's bar geometry ends the filled part, white after
// it. Otherwise `problem` names the first pixel that differs.
bool BarShows(const ScreenCapture& page, float fraction, std::string& problem);
