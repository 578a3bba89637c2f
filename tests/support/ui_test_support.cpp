/*
 * Supports tests that drive windows: waiting while pumping messages, reading window text across
 * processes, and finding a process's top-level window. It also captures screen or DC pixels into a
 * BGRA buffer, saves them as BMP, compares colours, and turns Linux build paths from the
 * environment into Wine paths. Captures go from CaptureScreen through CaptureDc into
 * ScreenCapture, whose At reads the pixels that SaveBmp writes out.
 */
#include "support/ui_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    // The condition is checked only after the queue is drained, so work it waits on that needs
    // this thread's messages can finish. Between checks the thread waits up to 20 ms, or less when
    // input arrives.
    if (condition()) return true;
    // Unsigned subtraction gives the elapsed time even when GetTickCount wraps.
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::string WindowText(HWND window) {
  // GetWindowText reads only the caption of another process's window; an edit control keeps its
  // text itself and gives it out only for WM_GETTEXT, whose buffer the system marshals.
  char text[1024] = {};
  // SMTO_ABORTIFHUNG with 5 s keeps a hung target from blocking the test. The zero-filled buffer
  // then stays "", as on any other failure.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &ignored);
  // Text longer than 1023 characters is cut, because WM_GETTEXT keeps room for the terminator.
  return text;
}

std::string DialogItemText(HWND dialog, int id) { return WindowText(::GetDlgItem(dialog, id)); }

bool HasVisibleStyle(HWND window) { return (::GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

namespace {

// Carries the criteria into the EnumWindows callback and the match back out; found stays null when
// no window matches.
struct FindRequest {
  DWORD processId;
  const char* className;
  const char* caption;
  HWND found;
};

// Returning TRUE moves on to the next window; FALSE stops the enumeration at the first match.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto* request = reinterpret_cast<FindRequest*>(parameter);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != request->processId) return TRUE;
  if (request->className) {
    char className[256] = {};
    ::GetClassNameA(window, className, sizeof className);
    if (std::string(className) != request->className) return TRUE;
  }
  if (request->caption && WindowText(window) != request->caption) return TRUE;
  request->found = window;
  return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD processId, const char* className, const char* caption) {
  FindRequest request{processId, className, caption, nullptr};
  ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

COLORREF ScreenCapture::At(int x, int y) const {
  // Rows run from the top with 4 bytes per pixel; for example, (x 2, y 1) in a width-10 capture
  // starts at byte (1*10+2)*4 = 48. Coordinates are not range-checked.
  const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<size_t>(y) * width + x) * 4;
  // Bytes are stored as B, G, R, A, so bytes 2, 1 and 0 are red, green and blue.
  return RGB(p[2], p[1], p[0]);
}

bool ScreenCapture::SaveBmp(const std::string& path) const {
  // BMP rows are padded to a multiple of 4 bytes; width 5 needs 15 bytes and is rounded up to 16.
  const int rowBytes = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  // The pixel data follows the two headers directly, since a 24-bit image has no palette.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(rowBytes) * height;
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  std::vector<char> row(static_cast<size_t>(rowBytes), 0);
  // A positive biHeight means bottom-up rows, so the capture's last row is written first.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = At(x, y);
      row[x * 3] = static_cast<char>(GetBValue(c));
      row[x * 3 + 1] = static_cast<char>(GetGValue(c));
      row[x * 3 + 2] = static_cast<char>(GetRValue(c));
    }
    out.write(row.data(), rowBytes);
  }
  return static_cast<bool>(out);
}

ScreenCapture CaptureDc(HDC source, int left, int top, int width, int height) {
  ScreenCapture capture;
  capture.width = width;
  capture.height = height;
  capture.pixels.assign(static_cast<size_t>(width) * height * 4, '\0');
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // 32 bits per pixel makes the DIB bytes match the pixels layout exactly, with no row padding.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC memory = ::CreateCompatibleDC(source);
  HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
  ::GdiFlush();
  // The GdiFlush before this makes sure BitBlt has finished writing into bits before they are
  // copied.
  capture.pixels.assign(static_cast<const char*>(bits), capture.pixels.size());
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  return capture;
}

ScreenCapture CaptureScreen(int left, int top, int width, int height) {
  HDC screen = ::GetDC(nullptr);
  ScreenCapture capture = CaptureDc(screen, left, top, width, height);
  ::ReleaseDC(nullptr, screen);
  return capture;
}

int ColourDistance(COLORREF a, COLORREF b) {
  int d = 0;
  // Compares the red, green and blue bytes; for example, RGB(10,200,30) against RGB(20,190,30)
  // gives 10.
  for (int shift : {0, 8, 16}) {
    int ca = static_cast<int>((a >> shift) & 0xFF);
    int cb = static_cast<int>((b >> shift) & 0xFF);
    d = std::max(d, std::abs(ca - cb));
  }
  return d;
}

namespace {

// ctest hands over Linux paths; Wine shows the Linux root as drive Z:.
std::string WindowsPathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  std::string path = value ? value : ".";
  if (!path.empty() && path[0] == '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
  return path;
}

}  // namespace

std::string BinaryDir() { return WindowsPathFromEnvironment("INSTALLER_BINARY_DIR"); }

std::string SourceDir() { return WindowsPathFromEnvironment("INSTALLER_SOURCE_DIR"); }
