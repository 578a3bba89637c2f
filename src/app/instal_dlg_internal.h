// What the source files of CInstalDlg share; not for other users of the window.
#pragma once

#include <windows.h>

// The progress timer of the installing page and its period.
constexpr UINT_PTR kProgressTimerId = 100;
constexpr UINT kProgressTimerPeriodMs = 200;

// The message title of every question and notice of the window.
constexpr char kMessageTitle[] = "系统提示";

// The anchor of the secondary dialogs: the window's client area in screen coordinates.
inline RECT ClientRectOnScreen(HWND window) {
  RECT r;
  ::GetClientRect(window, &r);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
