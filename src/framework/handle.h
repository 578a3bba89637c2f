// Move-only ownership of platform handles: one owner, one close. Copying does not compile, so a
// handle can never be closed twice through two copies.
#pragma once

#include <windows.h>

#include <utility>

// Traits supplies Value, Invalid() (the value that means "owns nothing") and Close(); the empty
// value differs per handle kind, so emptiness is always tested against Invalid(), never against
// null.
template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Value value) noexcept : value_(value) {}
  // The source is left holding Invalid(), so its destructor closes nothing.
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // reset closes whatever this object held before taking over the other's handle.
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Value get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return valid(); }

  // Gives up ownership without closing; the caller becomes responsible for the returned handle.
  Value release() noexcept { return std::exchange(value_, Traits::Invalid()); }
  // With no argument this empties the owner; the old handle is closed unless it is the Invalid()
  // value.
  void reset(Value value = Traits::Invalid()) noexcept {
    Value old = std::exchange(value_, value);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Value value_ = Traits::Invalid();
};

struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::CloseHandle(v); }
};

// CreateFile reports failure as INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { ::CloseHandle(v); }
};

struct FindHandleTraits {
  using Value = HANDLE;
  // FindFirstFile also reports failure as INVALID_HANDLE_VALUE, and its handles are closed with
  // FindClose rather than CloseHandle.
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { ::FindClose(v); }
};

struct RegKeyTraits {
  using Value = HKEY;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::RegCloseKey(v); }
};

template <typename T>
struct GdiObjectTraits {
  using Value = T;
  static Value Invalid() { return nullptr; }
  // DeleteObject serves bitmaps, brushes, pens and fonts alike, hence one template for all four.
  static void Close(Value v) { ::DeleteObject(v); }
};

struct IconTraits {
  using Value = HICON;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::DestroyIcon(v); }
};

struct MemoryDcTraits {
  using Value = HDC;
  static Value Invalid() { return nullptr; }
  // DeleteDC suits a device context the program created; one obtained from GetDC goes through
  // WindowDc instead.
  static void Close(Value v) { ::DeleteDC(v); }
};

struct GlobalMemoryTraits {
  using Value = HGLOBAL;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::GlobalFree(v); }
};

struct ModuleTraits {
  using Value = HMODULE;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::FreeLibrary(v); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
using UniqueGlobal = UniqueHandle<GlobalMemoryTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;

// A window's device context from GetDC, returned with ReleaseDC on the same window.
class WindowDc {
 public:
  // GetDC may fail and return null, and the destructor then skips ReleaseDC; the window is kept
  // because ReleaseDC must name the same window.
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Selects an object into a device context for one scope and puts the previous one back.
class SelectedObject {
 public:
  // SelectObject returns the object it replaced, which is kept so the destructor can select it
  // back.
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  // Selecting the previous object back deselects the scoped one, so declare a SelectedObject after
  // the handle owner it selects; it is then destroyed first, and the object is no longer selected
  // when deleted.
  ~SelectedObject() { ::SelectObject(dc_, previous_); }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
