/*
 * Links an HWND to its CWnd through a window property and a shared static window procedure, then
 * routes each message in turn: draw, colour and command notifications are first reflected to
 * attached child controls, then looked up in the per-class message tables from derived to base,
 * and finally passed to the window's previous procedure. current_ holds the message being handled
 * so that Default() can pass it on; it is saved and restored around nested dispatches. On
 * WM_NCDESTROY the object is detached before the old procedure's last call and before
 * PostNcDestroy.
 */
#include "framework/wnd.h"

namespace {

// The window property that points from an HWND to its attached CWnd.
constexpr char kObjectProperty[] = "Instal.CWnd";

bool IsControlColour(UINT message) {
  // The colour messages are contiguous from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC, so one range
  // check covers all seven.
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

}  // namespace

// Destroying the object while its window still lives puts the old procedure back, so later
// messages no longer reach this object.
CWnd::~CWnd() { UnsubclassWindow(); }

CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  return static_cast<CWnd*>(::GetPropA(window, kObjectProperty));
}

const MessageMap* CWnd::ClassMessageMap() {
  // The root table has no entries and no base, which ends every FindEntry walk.
  static const MessageMap map = {nullptr, nullptr, 0};
  return &map;
}

const MessageMap* CWnd::GetMessageMap() const { return ClassMessageMap(); }

void CWnd::Attach(HWND window, WNDPROC previous) {
  hwnd_ = window;
  // Used by CDialog, which has already swapped the procedure itself; unlike SubclassWindow this
  // neither checks for an earlier attachment nor calls PreSubclassWindow.
  previousProc_ = previous;
  ::SetPropA(window, kObjectProperty, this);
}

bool CWnd::SubclassWindow(HWND window) {
  // Refuses a null window, an object that is already attached, and a window that already has an
  // object.
  if (!window || hwnd_ || FromHandle(window)) return false;
  ::SetPropA(window, kObjectProperty, this);
  hwnd_ = window;
  PreSubclassWindow();
  // The swap comes last, so any message that PreSubclassWindow triggers is still handled by the
  // original procedure; afterwards StaticWindowProc finds this object through the property.
  previousProc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
  return true;
}

bool CWnd::SubclassDlgItem(int id, CWnd& parent) { return SubclassWindow(::GetDlgItem(parent.hwnd_, id)); }

void CWnd::UnsubclassWindow() {
  if (!hwnd_) return;
  // The old procedure is put back only while the window still exists; the property is removed and
  // the fields cleared either way.
  if (previousProc_ && ::IsWindow(hwnd_))
    ::SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  ::RemovePropA(hwnd_, kObjectProperty);
  hwnd_ = nullptr;
  previousProc_ = nullptr;
}

LRESULT CWnd::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (previousProc_) return ::CallWindowProcA(previousProc_, hwnd_, message, wParam, lParam);
  return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CWnd::Default() { return DefaultProc(current_.message, current_.wParam, current_.lParam); }

const MessageEntry* CWnd::FindEntry(UINT message, UINT id, UINT code) const {
  for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
    // Tables are searched derived first and the first match wins, so a derived entry hides a base
    // entry for the same message.
    for (std::size_t i = 0; i < map->count; ++i) {
      const MessageEntry& e = map->first[i];
      if (e.message != message) continue;
      bool isCommand = message == WM_COMMAND || message == kReflectBase + WM_COMMAND;
      // For commands, the notification code must match exactly, and so must the id unless the
      // entry's id is 0. A click on IDOK arrives with LOWORD 1 and HIWORD BN_CLICKED, which
      // matches OnCommand(IDOK, ...) through its default code.
      if (isCommand && (e.code != code || (e.id != 0 && e.id != id))) continue;
      return &e;
    }
  }
  return nullptr;
}

bool CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  bool isCommand = message == WM_COMMAND || message == kReflectBase + WM_COMMAND;
  const MessageEntry* entry =
      isCommand ? FindEntry(message, LOWORD(wParam), HIWORD(wParam)) : FindEntry(message, 0, 0);
  if (!entry) return false;
  if (entry->onCommand) {
    (this->*entry->onCommand)();
    // Command handlers return nothing, so the message result is 0.
    result = 0;
  } else {
    result = (this->*entry->onMessage)(wParam, lParam);
  }
  return true;
}

bool CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  CWnd* control = FromHandle(child);
  if (!control || control == this) return false;
  // The child's current_ is switched to the reflected message so its handlers can call Default();
  // the old value is restored because the child may itself be inside a message.
  CurrentMessage saved = control->current_;
  control->current_ = {kReflectBase + message, wParam, lParam};
  bool handled = control->Dispatch(kReflectBase + message, wParam, lParam, result);
  control->current_ = saved;
  return handled;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Owner-drawn menus have no child window in hwndItem, so they are never reflected.
    if (item && item->CtlType != ODT_MENU && ReflectToChild(item->hwndItem, message, wParam, lParam, result))
      return result;
  } else if (IsControlColour(message)) {
    if (ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result)) return result;
  } else if (message == WM_COMMAND && lParam != 0) {
    // The reflected result is ignored, and the command always goes on to this window's own table.
    ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result);
  }
  if (Dispatch(message, wParam, lParam, result)) return result;
  return DefaultProc(message, wParam, lParam);
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* self = FromHandle(window);
  if (!self) return ::DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The previous procedure is read before UnsubclassWindow clears it, so the last message still
    // reaches that procedure; PostNcDestroy runs only after the window is detached.
    WNDPROC previous = self->previousProc_;
    self->UnsubclassWindow();
    LRESULT result = previous ? ::CallWindowProcA(previous, window, message, wParam, lParam)
                              : ::DefWindowProcA(window, message, wParam, lParam);
    self->PostNcDestroy();
    return result;
  }
  // The outer message is saved because WindowProc may send messages that re-enter here for the
  // same window; Default() must see the outer message again once they return.
  CurrentMessage saved = self->current_;
  self->current_ = {message, wParam, lParam};
  LRESULT result = self->WindowProc(message, wParam, lParam);
  self->current_ = saved;
  return result;
}
