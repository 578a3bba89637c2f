// Helpers for tests that drive real windows under Wine and Xvfb.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Waits until condition() holds, dispatching this thread's messages meanwhile. False on time-out.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

std::string WindowText(HWND window);
std::string DialogItemText(HWND dialog, int id);
bool HasVisibleStyle(HWND window);

// The first top-level window of the process with the given class (null for any) and caption
// (null for any).
HWND FindProcessWindow(DWORD processId, const char* className, const char* caption);

// A copy of a screen rectangle, row by row from the top; At() gives a pixel as a COLORREF.
struct ScreenCapture {
  int width = 0;
  int height = 0;
  std::string pixels;  // 4 bytes per pixel, BGRA as GDI stores them
  COLORREF At(int x, int y) const;
  // Writes the capture as a 24-bit BMP file; returns false when the file cannot be written.
  bool SaveBmp(const std::string& path) const;
};
ScreenCapture CaptureScreen(int left, int top, int width, int height);
// The same for a device context (a memory DC in unit tests).
ScreenCapture CaptureDc(HDC dc, int left, int top, int width, int height);

// Distance between two colours as the largest channel difference.
int ColourDistance(COLORREF a, COLORREF b);

// The folder of the build, from the environment ctest gives each test.
std::string BinaryDir();
std::string SourceDir();
