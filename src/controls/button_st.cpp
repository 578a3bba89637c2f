#include "controls/button_st.h"

CButtonST::~CButtonST() {
  for (HICON icon : icons_)
    if (icon) ::DestroyIcon(icon);
}

DWORD CButtonST::AssignIcons(HICON inIcon, HICON outIcon) {
  for (HICON& icon : icons_) {
    if (icon) ::DestroyIcon(icon);
    icon = nullptr;
  }
  icons_[0] = inIcon;
  icons_[1] = outIcon;
  return 0;
}

void CButtonST::ShowThroughParent() {}
void CButtonST::SetHoverBorder(bool) {}
void CButtonST::SetFaceColour(int, COLORREF) {}
void CButtonST::LightenHoverBackground() {}

void CButtonST::MarkChecked(int state) {
  checkState = state;
  if (hwnd_) ::SendMessageA(hwnd_, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
}
