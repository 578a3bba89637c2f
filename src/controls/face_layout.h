// Geometry of the skinned button faces and of the installer's secondary dialogs.
//
// Pure arithmetic in pixels (and HIMETRIC for pictures), shared by the Windows controls and
// their tests. Divisions truncate toward zero, as the platform's integer maths does.
#pragma once

#include <cstdint>

struct FacePoint {
  int x;
  int y;
};

struct FaceRect {
  int left;
  int top;
  int right;
  int bottom;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  FaceRect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

// The size an icon counts as: twice the hotspot that the platform reports. An icon's hotspot
// is its centre rounded down, so an odd dimension counts one pixel less (195 x 39 counts as
// 194 x 38).
struct IconExtent {
  unsigned width;
  unsigned height;
};
IconExtent CountedIconSize(unsigned hotspotX, unsigned hotspotY);

// Which icon a face shows: 0 the in icon, 1 the out icon. A check box shows the in icon only
// while pressed (held down or checked), so hovering it changes nothing; a push button also
// while hovered. Without an out icon the in icon serves every state.
int ChooseIconSlot(bool isCheckBox, bool pressed, bool hovered, bool hasOutIcon);

// A check box counts as pressed while it is held down or checked.
bool IsFacePressed(bool isCheckBox, bool selected, int checkState);

// The check state that BM_SETCHECK's request stores: checked and indeterminate both check.
int CheckStateForRequest(uintptr_t request);

struct IconPlacement {
  FacePoint topLeft;  // where the icon is drawn at its own size
  FaceRect caption;   // the space left for the caption
};

// Places an icon of the counted size in the item rectangle. Without a caption the icon is
// centred; with one it sits `imageMargin.x` from the left edge, vertically centred, and the
// caption starts that far again after it. A pressed push button's icon moves by
// `pressedOffset` (a check box's does not: a checked box would otherwise stay shifted).
IconPlacement PlaceIcon(const FaceRect& item, int iconWidth, int iconHeight, bool hasCaption,
                        bool pressedPushButton, FacePoint imageMargin, FacePoint pressedOffset);

// Centres a measured text block (`fitted`, anchored at `space`'s top-left corner) in `space`.
FaceRect CentreTextBlock(const FaceRect& space, const FaceRect& fitted);

// Pixels to HIMETRIC (2540 per inch) with the platform's MulDiv rounding: to nearest, halves
// away from zero.
int PixelsToHimetric(int pixels, int pixelsPerInch);

// The part of a picture that lies under a button, as the source rectangle of IPicture::Render.
// HIMETRIC grows upwards, so the rectangle starts at the picture's height minus the button's
// top and has a negative extent.
struct HimetricSource {
  int x;
  int y;
  int cx;
  int cy;
};
HimetricSource PictureSourceUnder(const FaceRect& buttonInParent, int pictureHeightHimetric, int dpiX,
                                  int dpiY);

// The message dialog, 302 x 215, centred on the anchor.
constexpr int kMessageDialogWidth = 302;
constexpr int kMessageDialogHeight = 215;
FacePoint MessageDialogOrigin(const FaceRect& anchor);

// The agreement dialog, 552 x 250, centred horizontally and 25 pixels below the anchor's top.
constexpr int kAgreementDialogWidth = 552;
constexpr int kAgreementDialogHeight = 250;
FacePoint AgreementDialogOrigin(const FaceRect& anchor);
