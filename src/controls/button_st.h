// CButtonST: the skinned push button and check box, drawn from a pair of icons.
//
// A dialog template declares an ordinary button or check box; DDX_Control attaches it, and from
// then on the control is owner-drawn here: the in icon while the mouse is over it, while it is
// held down or while a check box is checked, the out icon otherwise. The face can show the
// parent's background through it (ShowThroughParent), captured once at the first paint from
// `backgroundPicture` or else from the parent's pixels.
//
// A check box keeps its own `checkState`. A click toggles it before the parent's command handler
// for the control runs, so that handler already sees the new state.
//
// User-interface thread only. Configure the button before its parent is first painted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "controls/face_layout.h"
#include "controls/resource_images.h"
#include "framework/handle.h"
#include "framework/wnd.h"

class CButtonST : public CWnd {
 public:
  // Out faces derived from the in icon instead of a second icon.
  enum class DerivedIcon { Grey, Darker };

  // Colour slots of SetFaceColour.
  enum ColourSlot {
    kHoverBackground = 0,
    kHoverText = 1,
    kNormalBackground = 2,
    kNormalText = 3,
    kFocusBackground = 4,
    kFocusText = 5,
    kColourSlots = 6,
  };

  CButtonST();
  ~CButtonST() override;

  // Takes ownership of both icons, releasing those held so far. Without an out icon the in icon
  // serves every state; without an in icon the button only releases its icons (result 0).
  // Returns 1, holding no icons, when the platform cannot describe an icon.
  DWORD AssignIcons(HICON inIcon, HICON outIcon);
  DWORD AssignIcons(HICON inIcon, DerivedIcon outIcon);

  // Shows the parent's background through the face; the next paint captures it anew.
  void ShowThroughParent();
  // The one-pixel border on hover and press.
  void SetHoverBorder(bool enabled);
  void SetFaceColour(int slot, COLORREF colour);
  COLORREF GetFaceColour(int slot) const;
  // Raises the hover background by up to 30 in every channel alike.
  void LightenHoverBackground();
  // Check boxes only: stores 0 or 1 in checkState.
  void MarkChecked(int state);

  bool isCheckBox() const { return isCheckBox_; }
  bool isDefault() const { return isDefault_; }
  bool hovered() const { return hovered_; }

  const ResourcePicture* backgroundPicture = nullptr;  // not owned; the parent keeps it alive
  int32_t checkState = 0;                               // 0 unchecked, 1 checked

 protected:
  void PreSubclassWindow() override;

  // The face painters, in drawing order. `item` is the control's rectangle.
  virtual void PaintFaceFill(HDC dc, const RECT& item);
  virtual void PaintFaceBorder(HDC dc, const RECT& item);
  // Draws the icon of the current state and narrows `caption` to the space beside it.
  virtual void PaintFaceIcon(HDC dc, bool hasCaption, const RECT& item, RECT& caption);
  virtual void PaintFaceText(HDC dc, const std::string& text, const RECT& caption);

  DECLARE_MESSAGE_MAP()

  LRESULT OnDrawItem(WPARAM, LPARAM);
  LRESULT OnCtlColor(WPARAM, LPARAM);
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnSetStyle(WPARAM, LPARAM);
  LRESULT OnSetCheck(WPARAM, LPARAM);
  LRESULT OnGetCheck(WPARAM, LPARAM);
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnMouseLeave(WPARAM, LPARAM);
  LRESULT OnEndHoverMessage(WPARAM, LPARAM);
  LRESULT OnEnable(WPARAM, LPARAM);
  LRESULT OnSysColorChange(WPARAM, LPARAM);
  LRESULT OnDoubleClick(WPARAM, LPARAM);
  void OnClicked();

 private:
  struct FaceIcon {
    UniqueIcon handle;
    unsigned width = 0;  // counted size, see CountedIconSize
    unsigned height = 0;
  };

  bool HoldIcon(HICON icon, FaceIcon& slot);
  void ReleaseIcons();
  void ResetColours();
  void DiscardCapturedBackground();
  void PaintCapturedBackground(HDC dc);
  void EndHover();
  void Repaint();

  FacePoint imageMargin_ = {3, 3};
  FacePoint pressedOffset_ = {1, 1};
  bool hovered_ = false;
  bool transparent_ = false;
  bool pressed_ = false;
  bool focused_ = false;
  bool disabled_ = false;
  bool isDefault_ = false;
  bool isCheckBox_ = false;
  bool hoverBorder_ = true;
  COLORREF colours_[kColourSlots] = {};
  UniqueMemoryDc captureDc_;
  UniqueBitmap captureBitmap_;
  HGDIOBJ previousBitmap_ = nullptr;
  FaceIcon icons_[2];  // 0 the in icon, 1 the out icon
};

// An icon resource of this program at its own size; the caller owns it.
HICON LoadButtonIcon(int id);
