// CButtonST: the skinned push button and check box drawn from a pair of icons.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controls/resource_images.h"
#include "framework/wnd.h"

class CButtonST : public CWnd {
 public:
  CButtonST() = default;
  ~CButtonST() override;

  // Takes ownership of both icons. 0 on success, 1 when an icon cannot be described.
  DWORD AssignIcons(HICON inIcon, HICON outIcon);
  void ShowThroughParent();
  void SetHoverBorder(bool enabled);
  void SetFaceColour(int slot, COLORREF colour);
  void LightenHoverBackground();
  void MarkChecked(int state);

  const ResourcePicture* backgroundPicture = nullptr;  // not owned; the parent keeps it alive
  int32_t checkState = 0;

 private:
  HICON icons_[2] = {nullptr, nullptr};
};
