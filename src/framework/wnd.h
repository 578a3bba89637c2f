// CWnd: a window object attached to one HWND, with a message table per class and reflection of
// child notifications.
//
// Dispatch order for a message that reaches an attached window:
//  1. WM_DRAWITEM and the WM_CTLCOLOR* messages go first to the attached child control they name,
//     as kReflectBase + message; when the child's table handles it, its result is final.
//  2. WM_COMMAND from an attached child goes to the child as kReflectBase + WM_COMMAND first and
//     then, always, to this window's own table (a click reaches the child and then the parent).
//  3. This window's table, derived class first; otherwise the window's previous procedure.
// All of it runs on the thread that owns the window.
#pragma once

#include <windows.h>

#include <cstddef>

class CWnd;

// Reflected messages arrive at the child as kReflectBase + the original message.
constexpr UINT kReflectBase = 0xBC00;

struct MessageEntry {
  using MessageHandler = LRESULT (CWnd::*)(WPARAM, LPARAM);
  using CommandHandler = void (CWnd::*)();

  UINT message;
  UINT id;    // WM_COMMAND: the control id; 0 matches any id (reflected commands)
  UINT code;  // WM_COMMAND: the notification code
  MessageHandler onMessage;
  CommandHandler onCommand;
};

struct MessageMap {
  const MessageMap* base;
  const MessageEntry* first;
  std::size_t count;
};

template <typename T>
constexpr MessageEntry OnMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
  return {message, 0, 0, static_cast<MessageEntry::MessageHandler>(handler), nullptr};
}

template <typename T>
constexpr MessageEntry OnCommand(UINT id, void (T::*handler)(), UINT code = BN_CLICKED) {
  return {WM_COMMAND, id, code, nullptr, static_cast<MessageEntry::CommandHandler>(handler)};
}

// A notification the parent reflected back to the control that sent it.
template <typename T>
constexpr MessageEntry OnReflected(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
  return {kReflectBase + message, 0, 0, static_cast<MessageEntry::MessageHandler>(handler), nullptr};
}

template <typename T>
constexpr MessageEntry OnReflectedCommand(UINT code, void (T::*handler)()) {
  return {kReflectBase + WM_COMMAND, 0, code, nullptr, static_cast<MessageEntry::CommandHandler>(handler)};
}

// Declares a class's table: DECLARE_MESSAGE_MAP() in the class, then in the .cpp
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog) OnMessage(WM_PAINT, &CMyDlg::OnPaint), ... END_MESSAGE_MAP()
#define DECLARE_MESSAGE_MAP()                                     \
 protected:                                                       \
  const MessageMap* GetMessageMap() const override;               \
  static const MessageMap* ClassMessageMap();                     \
                                                                  \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const MessageMap* theClass::GetMessageMap() const { return ClassMessageMap(); } \
  const MessageMap* theClass::ClassMessageMap() {                                 \
    using BaseClass = baseClass;                                                  \
    static const MessageEntry entries[] = {
#define END_MESSAGE_MAP()                                                         \
    };                                                                            \
    static const MessageMap map = {BaseClass::ClassMessageMap(), entries,         \
                                   sizeof(entries) / sizeof(entries[0])};         \
    return &map;                                                                  \
  }

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return hwnd_; }

  // The attached object of a window, or null when the window has none.
  static CWnd* FromHandle(HWND window);

  // Attaches this object to an existing window and routes its messages through the table.
  bool SubclassWindow(HWND window);
  bool SubclassDlgItem(int id, CWnd& parent);
  // Gives the window back its previous procedure and detaches.
  void UnsubclassWindow();

  HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd_, id); }
  void Invalidate(bool erase = true) const { ::InvalidateRect(hwnd_, nullptr, erase); }

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  virtual const MessageMap* GetMessageMap() const;
  static const MessageMap* ClassMessageMap();

  // The previous procedure's handling of the given message.
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The previous procedure's handling of the message being dispatched now.
  LRESULT Default();

  // Called once the window has received WM_NCDESTROY and is detached.
  virtual void PostNcDestroy() {}
  // Called by SubclassWindow once the object is attached and before its procedure takes over,
  // so a control can adjust its styles while the original procedure still handles the effects.
  virtual void PreSubclassWindow() {}

  HWND hwnd_ = nullptr;

 private:
  friend class CDialog;
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Attach(HWND window, WNDPROC previous);
  const MessageEntry* FindEntry(UINT message, UINT id, UINT code) const;
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  WNDPROC previousProc_ = nullptr;
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } current_{};
};
