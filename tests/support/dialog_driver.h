// Drives modal dialogs from inside their own modal loop, on the test's thread.
//
// A DialogDriver waits (with a thread timer, so any message loop of this thread serves it) for
// the next dialog box that this thread shows, then runs the scenario on it. The scenario sends
// or posts messages to the dialog's real controls and normally ends it. A dialog still up when
// the time limit passes is ended with -1 and the test fails, so a dialog that ignores its
// scenario cannot hang the test program.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>

#include "framework/dialog.h"

class DialogDriver {
 public:
  enum class Expect { Dialog, NoDialog };

  // With Expect::NoDialog a dialog that comes up fails the test; the scenario still runs on it,
  // so that it can end it.
  explicit DialogDriver(std::function<void(HWND)> scenario, DWORD timeoutMs = 30000,
                        Expect expect = Expect::Dialog);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  bool ran() const { return dialog_ != nullptr; }

 private:
  static void CALLBACK OnPoll(HWND, UINT, UINT_PTR id, DWORD);
  static void CALLBACK OnDeadline(HWND, UINT, UINT_PTR id, DWORD);
  HWND FindNewDialog() const;

  std::function<void(HWND)> scenario_;
  std::set<HWND> existing_;
  UINT_PTR pollTimer_ = 0;
  UINT_PTR deadlineTimer_ = 0;
  HWND dialog_ = nullptr;
  bool timedOut_ = false;
  Expect expect_;
};

// Runs `dialog` modally with `scenario` driving it; returns DoModal's result.
INT_PTR RunModal(CDialog& dialog, std::function<void(HWND)> scenario, DWORD timeoutMs = 30000);

// Paints everything that is waiting to be painted in the window and its children, now.
void FlushPaint(HWND window);

// A click with the left button at the centre of a control, as the mouse would send it.
void ClickControl(HWND control);

// Writes a capture of the window's client area to <build>/screenshots/<name>.bmp.
void SaveScreenshot(HWND window, const std::string& name);
