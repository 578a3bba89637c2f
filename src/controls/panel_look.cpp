/*
 * Holds the GDI objects of the shared dialog look and applies them. The dialog must call
 * CreateBrushes and CreateFonts before any styling or painting, since every other member hands out
 * those handles.
 */
#include "controls/panel_look.h"

#include <richedit.h>

namespace {

constexpr int kFrameWidth = 4;
constexpr char kFontFace[] = "宋体";

HFONT MakeFont(int height, int weight) {
  return ::CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFontFace);
}

}  // namespace

static_assert(sizeof(PARAFORMAT2) == 188, "the rich edit 2.0 paragraph format record");

void PanelLook::CreateBrushes() {
  frameBrush_.reset(::CreateSolidBrush(kFrameColour));
  panelBrush_.reset(::CreateSolidBrush(kPanelColour));
  // A stock object, not owned, so it is kept as a plain handle and never deleted.
  nullBrush_ = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void PanelLook::CreateFonts() {
  titleFont_.reset(MakeFont(17, FW_BOLD));
  bodyFont_.reset(MakeFont(12, FW_THIN));
}

void PanelLook::SetBodyParagraphFormat(HWND body) {
  PARAFORMAT2 format = {};
  format.cbSize = sizeof format;
  // Only the fields this mask names are applied; the others in the record are ignored.
  format.dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_SPACEAFTER | PFM_LINESPACING;
  // The offset is counted from the start indent: the first line begins 400 twips in, the
  // following lines at the margin.
  format.dxStartIndent = 400;
  format.dxOffset = -400;
  format.dySpaceAfter = 0;
  format.dyLineSpacing = 300;
  format.bLineSpacingRule = 4;  // exactly dyLineSpacing
  ::SendMessageA(body, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

void PanelLook::StyleBody(HWND body) const {
  ::SendMessageA(body, WM_SETFONT, reinterpret_cast<WPARAM>(bodyFont_.get()), TRUE);
  ::SendMessageA(body, EM_SETBKGNDCOLOR, 0, kPanelColour);
}

void PanelLook::StyleTitle(HWND title) const {
  ::SendMessageA(title, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.get()), TRUE);
}

void PanelLook::Paint(HWND dialog) const {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(dialog, &ps);
  RECT area;
  ::GetClientRect(dialog, &area);
  ::FillRect(dc, &area, frameBrush_.get());
  ::InflateRect(&area, -kFrameWidth, -kFrameWidth);
  ::FillRect(dc, &area, panelBrush_.get());
  ::EndPaint(dialog, &ps);
}

LRESULT PanelLook::ColourTitle(HDC dc) const {
  ::SetTextColor(dc, kTitleColour);
  ::SetBkMode(dc, TRANSPARENT);
  ::SelectObject(dc, titleFont_.get());
  // The hollow brush leaves the panel's grey visible behind the static control.
  return reinterpret_cast<LRESULT>(nullBrush_);
}
