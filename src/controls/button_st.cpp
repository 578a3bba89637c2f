/*
 * Makes a dialog button owner-drawn and paints its face itself: PreSubclassWindow swaps the
 * template's button type for BS_OWNERDRAW after noting whether it was a check box or the default
 * button. On each reflected WM_DRAWITEM, the state flags are refreshed and the face is drawn in
 * layers: background, border, icon, text. Hover is tracked through the mouse messages. A check
 * box's state lives in checkState, toggled on click. The button owns the icons in its two slots. A
 * captured copy of the parent's pixels is reused until it is discarded.
 */
#include "controls/button_st.h"

#include <commctrl.h>
#include <windowsx.h>

#include <vector>

#include "controls/derived_icons.h"
#include "controls/face_colours.h"
#include "framework/app.h"

namespace {

// The button-type bits of a button's style; the templates' types are replaced by owner draw.
constexpr LONG kTypeBits = 0x1F;

FaceRect ToFaceRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const FaceRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Uses ExtTextOut's opaque background with no text, so the colour goes in through SetBkColor and
// stays selected afterwards.
void FillSolid(HDC dc, int x, int y, int cx, int cy, COLORREF colour) {
  ::SetBkColor(dc, colour);
  RECT r = {x, y, x + cx, y + cy};
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// A one-pixel frame: top and left in one colour, bottom and right in the other.
void DrawFrame(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  const COLORREF previous = ::GetBkColor(dc);
  const int cx = r.right - r.left;
  const int cy = r.bottom - r.top;
  FillSolid(dc, r.left, r.top, cx - 1, 1, topLeft);
  FillSolid(dc, r.left, r.top, 1, cy - 1, topLeft);
  FillSolid(dc, r.right - 1, r.top, 1, cy, bottomRight);
  FillSolid(dc, r.left, r.bottom - 1, cx, 1, bottomRight);
  ::SetBkColor(dc, previous);
}

// Empty for no text or an error. The string takes the count GetWindowTextA reports, which can be
// smaller than the length asked for first.
std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  const int copied = ::GetWindowTextA(window, buffer.data(), length + 1);
  return std::string(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

}  // namespace

// Drawing, control colours and clicks arrive reflected from the parent; the other messages arrive
// at the button itself.
BEGIN_MESSAGE_MAP(CButtonST, CWnd)
  OnReflected(WM_DRAWITEM, &CButtonST::OnDrawItem),
  OnReflected(WM_CTLCOLORBTN, &CButtonST::OnCtlColor),
  OnReflected(WM_CTLCOLORSTATIC, &CButtonST::OnCtlColor),
  OnReflectedCommand(BN_CLICKED, &CButtonST::OnClicked),
  OnMessage(WM_GETDLGCODE, &CButtonST::OnGetDlgCode),
  OnMessage(BM_SETSTYLE, &CButtonST::OnSetStyle),
  OnMessage(BM_SETCHECK, &CButtonST::OnSetCheck),
  OnMessage(BM_GETCHECK, &CButtonST::OnGetCheck),
  OnMessage(WM_MOUSEMOVE, &CButtonST::OnMouseMove),
  OnMessage(WM_MOUSELEAVE, &CButtonST::OnMouseLeave),
  OnMessage(WM_KILLFOCUS, &CButtonST::OnEndHoverMessage),
  OnMessage(WM_CANCELMODE, &CButtonST::OnEndHoverMessage),
  OnMessage(WM_ENABLE, &CButtonST::OnEnable),
  OnMessage(WM_SYSCOLORCHANGE, &CButtonST::OnSysColorChange),
  OnMessage(WM_LBUTTONDBLCLK, &CButtonST::OnDoubleClick),
END_MESSAGE_MAP()

HICON LoadButtonIcon(int id) {
  // A zero width and height without LR_DEFAULTSIZE take the icon resource's own size. An icon
  // handed to AssignIcons becomes the button's.
  return static_cast<HICON>(
      ::LoadImageA(AppInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

CButtonST::CButtonST() { ResetColours(); }

CButtonST::~CButtonST() {
  DiscardCapturedBackground();
  ReleaseIcons();
}

// Notes from the template's type whether the control is a check box or the default button, then
// replaces the type with BS_OWNERDRAW so every face is painted by OnDrawItem. SWP_FRAMECHANGED
// makes the new style take effect.
void CButtonST::PreSubclassWindow() {
  const LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
  const LONG type = style & kTypeBits;
  // Bit 0x2 marks the check-box types (BS_CHECKBOX, BS_AUTOCHECKBOX).
  isCheckBox_ = (type & BS_CHECKBOX) != 0;
  isDefault_ = type == BS_DEFPUSHBUTTON;
  ::SetWindowLongA(hwnd_, GWL_STYLE, (style & ~kTypeBits) | BS_OWNERDRAW);
  ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CButtonST::Repaint() {
  // InvalidateRect with no window would repaint every window on the desktop.
  if (hwnd_) Invalidate(true);
}

// The icon goes into the slot only after its info is read; on failure both the slot and the icon
// are left as they were. The bitmap copies are deleted on return.
bool CButtonST::HoldIcon(HICON icon, FaceIcon& slot) {
  ICONINFO info = {};
  if (!::GetIconInfo(icon, &info)) return false;
  // GetIconInfo hands out copies of the icon's bitmaps; only the hotspot is needed.
  UniqueBitmap colour(info.hbmColor);
  UniqueBitmap mask(info.hbmMask);
  // The stored size is what CountedIconSize derives from the hotspot values GetIconInfo reports.
  const IconExtent extent = CountedIconSize(info.xHotspot, info.yHotspot);
  slot.handle.reset(icon);
  slot.width = extent.width;
  slot.height = extent.height;
  return true;
}

void CButtonST::ReleaseIcons() {
  for (FaceIcon& icon : icons_) {
    icon.handle.reset();
    icon.width = 0;
    icon.height = 0;
  }
}

// The caller gives up both icons on every path. Returns 0 on success and 1 when an icon cannot be
// held; then neither slot keeps an icon, and the face shows only its text. Without an in icon, the
// out icon is destroyed and the button has no icon.
DWORD CButtonST::AssignIcons(HICON inIcon, HICON outIcon) {
  ReleaseIcons();
  DWORD result = 0;
  if (!inIcon) {
    if (outIcon) ::DestroyIcon(outIcon);  // ours since the call; nothing would ever show it
  } else if (!HoldIcon(inIcon, icons_[0])) {
    ::DestroyIcon(inIcon);
    if (outIcon) ::DestroyIcon(outIcon);
    result = 1;
  } else if (outIcon && !HoldIcon(outIcon, icons_[1])) {
    ::DestroyIcon(outIcon);
    // Keeps the slots all or nothing: the in icon already held is released too.
    ReleaseIcons();
    result = 1;
  }
  Repaint();
  return result;
}

// The out icon is made from the in icon, grey or darker. If it cannot be made, the in icon is
// destroyed and both slots are left empty, with 1 returned as in the other overload.
DWORD CButtonST::AssignIcons(HICON inIcon, DerivedIcon outIcon) {
  if (!inIcon) return AssignIcons(nullptr, nullptr);
  HICON derived = outIcon == DerivedIcon::Grey ? MakeGreyIcon(inIcon) : MakeDarkerIcon(inIcon);
  if (!derived) {
    ReleaseIcons();
    ::DestroyIcon(inIcon);
    Repaint();
    return 1;
  }
  return AssignIcons(inIcon, derived);
}

// Dropping the capture makes the next paint take the parent's pixels anew.
void CButtonST::ShowThroughParent() {
  transparent_ = true;
  DiscardCapturedBackground();
  Repaint();
}

void CButtonST::SetHoverBorder(bool enabled) {
  hoverBorder_ = enabled;
  Repaint();
}

// Out-of-range slots are ignored, and GetFaceColour answers them with CLR_INVALID.
void CButtonST::SetFaceColour(int slot, COLORREF colour) {
  if (slot < 0 || slot >= kColourSlots) return;
  colours_[slot] = colour;
  Repaint();
}

COLORREF CButtonST::GetFaceColour(int slot) const {
  return slot >= 0 && slot < kColourSlots ? colours_[slot] : CLR_INVALID;
}

// Each call lightens the stored colour again, starting from what it holds. A system colour change
// resets it.
void CButtonST::LightenHoverBackground() {
  colours_[kHoverBackground] = LightenedColour(colours_[kHoverBackground]);
  Repaint();
}

// Ignored on push buttons. The state is stored as given, without the CheckStateForRequest mapping
// that BM_SETCHECK applies.
void CButtonST::MarkChecked(int state) {
  if (!isCheckBox_) return;
  checkState = state;
  Repaint();
}

void CButtonST::ResetColours() {
  colours_[kHoverBackground] = ::GetSysColor(COLOR_BTNFACE);
  colours_[kHoverText] = ::GetSysColor(COLOR_BTNTEXT);
  colours_[kNormalBackground] = ::GetSysColor(COLOR_BTNFACE);
  colours_[kNormalText] = ::GetSysColor(COLOR_BTNTEXT);
  colours_[kFocusBackground] = ::GetSysColor(COLOR_BTNFACE);
  colours_[kFocusText] = ::GetSysColor(COLOR_BTNTEXT);
}

// The original bitmap is selected back before the capture bitmap is deleted, since a bitmap still
// selected into a DC cannot be deleted. With nothing captured, it only clears empty members.
void CButtonST::DiscardCapturedBackground() {
  if (captureDc_ && previousBitmap_) ::SelectObject(captureDc_.get(), previousBitmap_);
  previousBitmap_ = nullptr;
  captureBitmap_.reset();
  captureDc_.reset();
}

// The pixels under the button are captured once into a memory DC and copied onto every later
// paint, until ShowThroughParent, a system colour change or destruction discards them. With a
// background picture, the part under the button is rendered from it. Otherwise the parent's window
// DC is copied, which takes whatever is on screen there at that moment.
void CButtonST::PaintCapturedBackground(HDC dc) {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  if (!captureDc_) {
    HWND parent = ::GetParent(hwnd_);
    WindowDc parentDc(parent);
    // The button's window rectangle, mapped from screen to the parent's client coordinates,
    // locates it on the parent's DC and picture.
    RECT inParent;
    ::GetWindowRect(hwnd_, &inParent);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&inParent), 2);

    captureDc_.reset(::CreateCompatibleDC(parentDc.get()));
    captureBitmap_.reset(::CreateCompatibleBitmap(parentDc.get(), client.right, client.bottom));
    // On failure, nothing is painted behind the face this time, and the next paint tries the
    // capture again.
    if (!captureDc_ || !captureBitmap_) {
      DiscardCapturedBackground();
      return;
    }
    // Kept so DiscardCapturedBackground can select it back.
    previousBitmap_ = ::SelectObject(captureDc_.get(), captureBitmap_.get());

    const ResourcePicture* picture = backgroundPicture;
    if (picture && picture->picture) {
      // The parent renders the whole picture at its pixel size; rendering just the part under
      // the button gives the same pixels without depending on what is on screen.
      const HimetricSource source =
          PictureSourceUnder(ToFaceRect(inParent), picture->heightHimetric,
                             ::GetDeviceCaps(captureDc_.get(), LOGPIXELSX),
                             ::GetDeviceCaps(captureDc_.get(), LOGPIXELSY));
      picture->picture->Render(captureDc_.get(), 0, 0, client.right, client.bottom, source.x, source.y,
                               source.cx, source.cy, nullptr);
    } else {
      ::BitBlt(captureDc_.get(), 0, 0, client.right, client.bottom, parentDc.get(), inParent.left,
               inParent.top, SRCCOPY);
    }
  }
  ::BitBlt(dc, 0, 0, client.right, client.bottom, captureDc_.get(), 0, 0, SRCCOPY);
}

// The state flags are set from the draw request before any Paint helper reads them. Each layer
// paints over the one before. The icon step narrows caption to the room it leaves for the text.
LRESULT CButtonST::OnDrawItem(WPARAM, LPARAM lParam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  HDC dc = item->hDC;
  const RECT itemRect = item->rcItem;

  pressed_ = IsFacePressed(isCheckBox_, (item->itemState & ODS_SELECTED) != 0, checkState);
  focused_ = (item->itemState & ODS_FOCUS) != 0;
  disabled_ = (item->itemState & ODS_DISABLED) != 0;

  ::SetBkMode(dc, TRANSPARENT);
  if (transparent_) {
    PaintCapturedBackground(dc);
  } else {
    PaintFaceFill(dc, itemRect);
  }
  PaintFaceBorder(dc, itemRect);

  // Read on every paint, so a changed caption shows at the next redraw.
  const std::string text = WindowText(hwnd_);
  RECT caption = itemRect;
  if (icons_[0].handle) PaintFaceIcon(dc, !text.empty(), itemRect, caption);
  if (!text.empty()) PaintFaceText(dc, text, caption);
  // Flat faces draw no focus rectangle.
  return TRUE;
}

// Hover or press wins over focus, which wins over the normal colour: a focused button under the
// mouse shows the hover colour.
void CButtonST::PaintFaceFill(HDC dc, const RECT& item) {
  COLORREF colour = colours_[kNormalBackground];
  if (hovered_ || pressed_) {
    colour = colours_[kHoverBackground];
  } else if (focused_) {
    colour = colours_[kFocusBackground];
  }
  UniqueBrush brush(::CreateSolidBrush(colour));
  ::FillRect(dc, &item, brush.get());
}

// Only with the hover border on: sunken (shadow at top and left) while pressed, raised while
// hovered, and nothing otherwise.
void CButtonST::PaintFaceBorder(HDC dc, const RECT& item) {
  if (!hoverBorder_) return;
  if (pressed_) {
    DrawFrame(dc, item, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  } else if (hovered_) {
    DrawFrame(dc, item, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  }
}

// Slot 1 can be chosen only when an out icon is held, as the last argument tells ChooseIconSlot.
// The pressed offset applies to push buttons only, so a checked box's icon stays in place.
void CButtonST::PaintFaceIcon(HDC dc, bool hasCaption, const RECT& item, RECT& caption) {
  const int slot = ChooseIconSlot(isCheckBox_, pressed_, hovered_, static_cast<bool>(icons_[1].handle));
  const FaceIcon& icon = icons_[slot];
  const IconPlacement placement =
      PlaceIcon(ToFaceRect(item), static_cast<int>(icon.width), static_cast<int>(icon.height), hasCaption,
                pressed_ && !isCheckBox_, imageMargin_, pressedOffset_);
  // The caption rectangle handed back is the space PaintFaceText centres the text in.
  caption = ToRect(placement.caption);
  // A zero size draws the icon at its own size.
  ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.handle.get()), 0, placement.topLeft.x,
               placement.topLeft.y, 0, 0, DST_ICON | (disabled_ ? DSS_DISABLED : DSS_NORMAL));
}

// The first DrawTextA only measures the wrapped text (DT_CALCRECT). That block is then centred in
// the caption space and drawn. The DC's text colour and font are put back afterwards.
void CButtonST::PaintFaceText(HDC dc, const std::string& text, const RECT& caption) {
  FaceRect space = ToFaceRect(caption);
  if (pressed_ && !isCheckBox_) space = space.offset(pressedOffset_.x, pressedOffset_.y);

  // Owner-drawn buttons do not all select their font into the item's context; use the one the
  // dialog gave the control.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageA(hwnd_, WM_GETFONT, 0, 0));
  // Null when the control has no font set; the DC's own font is then used and nothing needs
  // restoring.
  HGDIOBJ previousFont = font ? ::SelectObject(dc, font) : nullptr;
  const COLORREF previousColour = ::GetTextColor(dc);

  const int length = static_cast<int>(text.size());
  RECT fitted = ToRect(space);
  ::DrawTextA(dc, text.c_str(), length, &fitted, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
  RECT place = ToRect(CentreTextBlock(space, ToFaceRect(fitted)));

  if (disabled_) {
    // Engraved: a highlight one pixel down and right, the shadow on top.
    RECT engraved = place;
    ::OffsetRect(&engraved, 1, 1);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::DrawTextA(dc, text.c_str(), length, &engraved, DT_WORDBREAK | DT_CENTER);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
  } else if (hovered_ || pressed_) {
    ::SetTextColor(dc, colours_[kHoverText]);
  } else if (focused_) {
    ::SetTextColor(dc, colours_[kFocusText]);
  } else {
    ::SetTextColor(dc, colours_[kNormalText]);
  }
  ::DrawTextA(dc, text.c_str(), length, &place, DT_WORDBREAK | DT_CENTER);

  ::SetTextColor(dc, previousColour);
  if (previousFont) ::SelectObject(dc, previousFont);
}

LRESULT CButtonST::OnCtlColor(WPARAM, LPARAM) {
  // Nothing may paint behind the face: the face paints everything itself.
  return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

// Adds the push-button code to the control's own answer, so the dialog manager treats this
// owner-drawn control as a push button and can move the default look to and from it.
LRESULT CButtonST::OnGetDlgCode(WPARAM, LPARAM) {
  return Default() | (isDefault_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam) {
  // The dialog manager moves the default-button look with this message; keep owner draw.
  const LONG type = static_cast<LONG>(wParam) & kTypeBits;
  if (type == BS_DEFPUSHBUTTON) {
    isDefault_ = true;
  } else if (type == BS_PUSHBUTTON) {
    isDefault_ = false;
  }
  // The type bits are cleared and BS_OWNERDRAW put back, so moving the default look never turns
  // the control back into a standard button.
  return DefaultProc(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(kTypeBits)) | BS_OWNERDRAW, lParam);
}

// Push buttons ignore it. Returns 0, as the message expects.
LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM) {
  if (isCheckBox_) {
    checkState = CheckStateForRequest(wParam);
    Repaint();
  }
  return 0;
}

// Answers from checkState, which clicks and BM_SETCHECK keep up to date.
LRESULT CButtonST::OnGetCheck(WPARAM, LPARAM) { return checkState; }

// Default runs first so the control keeps its own handling. WindowFromPoint makes a window
// covering the button count as leaving it. TME_LEAVE is requested once, on entering; the
// WM_MOUSELEAVE that follows ends the hover.
LRESULT CButtonST::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Default();
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ClientToScreen(hwnd_, &point);
  HWND under = ::WindowFromPoint(point);
  // A press dragged in from outside does not light the button up.
  if ((wParam & MK_LBUTTON) && !hovered_) return result;
  if (under == hwnd_) {
    if (!hovered_) {
      hovered_ = true;
      Repaint();
      TRACKMOUSEEVENT tracking = {sizeof tracking, TME_LEAVE, hwnd_, 0};
      ::TrackMouseEvent(&tracking);
    }
  } else {
    EndHover();
  }
  return result;
}

LRESULT CButtonST::OnMouseLeave(WPARAM, LPARAM) {
  EndHover();
  return 0;
}

// Focus loss and cancel mode end the hover look as a mouse leave would.
LRESULT CButtonST::OnEndHoverMessage(WPARAM, LPARAM) {
  const LRESULT result = Default();
  EndHover();
  return result;
}

// Repaints only on a change, so repeated end-of-hover messages cost nothing.
void CButtonST::EndHover() {
  if (!hovered_) return;
  hovered_ = false;
  Repaint();
}

LRESULT CButtonST::OnEnable(WPARAM wParam, LPARAM) {
  const LRESULT result = Default();
  if (!wParam) {
    // A disabled control cannot keep the keyboard focus.
    HWND parent = ::GetParent(hwnd_);
    // The next tab stop takes the focus, or the parent when there is none or the search comes back
    // to this button.
    HWND next = ::GetNextDlgTabItem(parent, hwnd_, FALSE);
    ::SetFocus(next && next != hwnd_ ? next : parent);
    EndHover();
  }
  return result;
}

// The capture and all six colour slots are rebuilt from the new system colours. Colours set
// through SetFaceColour or LightenHoverBackground are lost.
LRESULT CButtonST::OnSysColorChange(WPARAM, LPARAM) {
  const LRESULT result = Default();
  DiscardCapturedBackground();
  ResetColours();
  Repaint();
  return result;
}

// Passed on as a button-down, so the default procedure presses the button again, and the release
// that follows clicks it.
LRESULT CButtonST::OnDoubleClick(WPARAM wParam, LPARAM lParam) {
  // Buttons report a quick second click as a double click; here it is just another click.
  return DefaultProc(WM_LBUTTONDOWN, wParam, lParam);
}

// Takes the focus on a click. A check box switches between 0 and 1 here and repaints with the new
// state.
void CButtonST::OnClicked() {
  ::SetFocus(hwnd_);
  if (isCheckBox_) {
    checkState = 1 - checkState;
    Repaint();
  }
  // The parent's command handler for this control runs next and sees the new state.
}
