/*
 * Integer geometry and state rules shared by CButtonST and the two dialogs: which icon a face
 * shows, when it counts as pressed, where icon and caption go, how a button maps onto a background
 * picture in HIMETRIC units, and where each dialog opens. Each function depends only on its
 * arguments.
 */
#include "controls/face_layout.h"

#include <cstdint>

namespace {

constexpr int kHimetricPerInch = 2540;

// Rounds half away from zero on 64-bit magnitudes, so the product cannot overflow: 5 x 2540 / 96
// gives (12700 + 48) / 96 = 132.
int MulDivRounded(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;  // MulDiv's answer too
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t magnitude = product < 0 ? -product : product;
  const int64_t divisor = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  const int64_t quotient = (magnitude + divisor / 2) / divisor;
  return static_cast<int>(negative ? -quotient : quotient);
}

}  // namespace

IconExtent CountedIconSize(unsigned hotspotX, unsigned hotspotY) { return {hotspotX * 2, hotspotY * 2}; }

int ChooseIconSlot(bool isCheckBox, bool pressed, bool hovered, bool hasOutIcon) {
  // A check box shows the in icon only while pressed, which IsFacePressed makes true while it is
  // checked; a push button also shows it on hover.
  const bool showIn = isCheckBox ? pressed : (pressed || hovered);
  if (showIn || !hasOutIcon) return 0;
  return 1;
}

bool IsFacePressed(bool isCheckBox, bool selected, int checkState) {
  return selected || (isCheckBox && checkState == 1);
}

int CheckStateForRequest(uintptr_t request) { return request == 1 || request == 2 ? 1 : 0; }

// Example: a 78 x 28 item with a 32 x 32 icon and no caption puts the icon at left + 23, top - 2.
IconPlacement PlaceIcon(const FaceRect& item, int iconWidth, int iconHeight, bool hasCaption,
                        bool pressedPushButton, FacePoint imageMargin, FacePoint pressedOffset) {
  IconPlacement placement{{item.left, item.top}, item};
  if (hasCaption) {
    placement.topLeft.x += imageMargin.x;
    placement.caption.left += iconWidth + imageMargin.x;
  } else {
    placement.topLeft.x += (item.width() - iconWidth) / 2;
  }
  placement.topLeft.y += (item.height() - iconHeight) / 2;
  if (pressedPushButton) {
    placement.topLeft.x += pressedOffset.x;
    placement.topLeft.y += pressedOffset.y;
  }
  return placement;
}

FaceRect CentreTextBlock(const FaceRect& space, const FaceRect& fitted) {
  return fitted.offset((space.width() - fitted.width()) / 2, (space.height() - fitted.height()) / 2);
}

int PixelsToHimetric(int pixels, int pixelsPerInch) {
  return MulDivRounded(pixels, kHimetricPerInch, pixelsPerInch);
}

HimetricSource PictureSourceUnder(const FaceRect& buttonInParent, int pictureHeightHimetric, int dpiX,
                                  int dpiY) {
  // HIMETRIC y counts up from the picture's bottom, hence height minus the button's top and a
  // negative height; at 96 dpi a top of 96 pixels is 2540 units.
  return {PixelsToHimetric(buttonInParent.left, dpiX),
          pictureHeightHimetric - PixelsToHimetric(buttonInParent.top, dpiY),
          PixelsToHimetric(buttonInParent.width(), dpiX), -PixelsToHimetric(buttonInParent.height(), dpiY)};
}

FacePoint MessageDialogOrigin(const FaceRect& anchor) {
  return {(anchor.left + anchor.right - kMessageDialogWidth) / 2,
          (anchor.top + anchor.bottom - kMessageDialogHeight) / 2};
}

FacePoint AgreementDialogOrigin(const FaceRect& anchor) {
  return {(anchor.left + anchor.right - kAgreementDialogWidth) / 2, anchor.top + 25};
}
