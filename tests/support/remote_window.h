// Driving a window of another process, as the end-to-end tests drive the real Instal.exe.
//
// Clicks go to the dialog as the control's own notification (WM_COMMAND with BN_CLICKED and the
// control's handle): the installer's framework reflects it to the skinned button first, exactly as
// for a click of the mouse, so a check box toggles and then the window's handler runs. No pointer
// crosses the process boundary except where noted.
#pragma once

#include <windows.h>

#include <string>

#include "support/ui_test_support.h"

// Sends the click and waits until the handler has returned, up to timeoutMs. False when the
// handler is still running then (it shows a modal dialog, for example); it goes on regardless.
bool SendClick(HWND dialog, int id, DWORD timeoutMs = 5000);
// Posts the click and returns at once; for a click whose handler shows a modal dialog.
bool PostClick(HWND dialog, int id);

bool IsControlVisible(HWND dialog, int id);
int ClientHeight(HWND window);
// The state of a check box (BM_GETCHECK), or -1 when it does not answer.
int CheckState(HWND dialog, int id);

// A visible dialog-class window (#32770) of the process (0: of any process) other than `except`,
// or null. With `containedText` it must also have a child whose text contains that text.
HWND FindOtherDialog(DWORD processId, HWND except, const std::string& containedText = std::string());
// The texts of a window's children, one per line, for failure messages.
std::string ChildTexts(HWND window);

// Sets the selection of a shell folder browser (SHBrowseForFolder) of another process with
// BFFM_SETSELECTIONA; the path is written into that process's memory for the call.
bool SelectBrowserFolder(HWND browser, const std::string& path);

// The window's rectangle on the screen; with a name also written to <build>/screenshots/<name>.bmp.
ScreenCapture CaptureWindow(HWND window, const std::string& name = std::string());
