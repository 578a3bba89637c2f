/*
 * Checks the window-free helpers behind skinned button faces: colour transforms on packed
 * FaceColour values and the integer geometry that places icons, captions, text blocks, picture
 * sources and dialogs. Each case fixes exact inputs and exact integer results, so the tests pin
 * down where the helpers truncate rather than round, toward zero for negative values as well.
 * Failures print colours channel by channel through RedOf, GreenOf and BlueOf. The ButtonST tests
 * expect several of the same numbers as pixels on real controls.
 */
#include <gtest/gtest.h>

#include "controls/face_colours.h"
#include "controls/face_layout.h"

namespace {

struct ColourCase {
  FaceColour in;
  FaceColour expected;
};

// Takes a plain function pointer, so every transform passed in must have exactly the
// FaceColour(FaceColour) shape.
void ExpectColours(FaceColour (*transform)(FaceColour), std::initializer_list<ColourCase> cases) {
  for (const ColourCase& c : cases) {
    const FaceColour got = transform(c.in);
    EXPECT_EQ(got, c.expected) << "in (" << RedOf(c.in) << ", " << GreenOf(c.in) << ", " << BlueOf(c.in)
                               << ") got (" << RedOf(got) << ", " << GreenOf(got) << ", " << BlueOf(got)
                               << ")";
  }
}

FaceColour Lighten(FaceColour c) { return LightenedColour(c); }

// The shift is the smaller of 30 and the headroom of the brightest channel: 240 allows 15, 230
// allows 25, black takes the full 30, and a channel already at 255 leaves the colour unchanged.
TEST(FaceColoursTest, LightenMovesEveryChannelByTheSameBoundedAmount) {
  ExpectColours(Lighten, {
                             {MakeFaceColour(240, 240, 240), MakeFaceColour(255, 255, 255)},
                             {MakeFaceColour(200, 230, 100), MakeFaceColour(225, 255, 125)},
                             {MakeFaceColour(0, 0, 0), MakeFaceColour(30, 30, 30)},
                             {MakeFaceColour(255, 10, 10), MakeFaceColour(255, 10, 10)},
                         });
}

// Weights 0.299, 0.587 and 0.114, truncated: pure red gives 76.245 and so 76, and (100, 150, 200)
// gives 29.9 + 88.05 + 22.8 = 140.75 and so 140.
TEST(FaceColoursTest, GreyIsTheTruncatedWeightedBrightness) {
  ExpectColours(GreyedColour, {
                                  {MakeFaceColour(0, 0, 0), MakeFaceColour(0, 0, 0)},
                                  // Exact sums that floating point lands just below.
                                  {MakeFaceColour(255, 255, 255), MakeFaceColour(255, 255, 255)},
                                  {MakeFaceColour(1, 1, 1), MakeFaceColour(1, 1, 1)},
                                  {MakeFaceColour(255, 0, 0), MakeFaceColour(76, 76, 76)},
                                  {MakeFaceColour(0, 255, 0), MakeFaceColour(149, 149, 149)},
                                  {MakeFaceColour(0, 0, 255), MakeFaceColour(29, 29, 29)},
                                  {MakeFaceColour(100, 150, 200), MakeFaceColour(140, 140, 140)},
                                  {MakeFaceColour(1, 0, 0), MakeFaceColour(0, 0, 0)},
                              });
}

// Three quarters of each channel, truncated: 255 gives 191.25 and so 191, and 1, 2, 3 give 0, 1,
// 2; subtracting a truncated quarter would give 192 instead.
TEST(FaceColoursTest, DarkerTakesAQuarterOffEachChannel) {
  ExpectColours(DarkenedColour, {
                                    {MakeFaceColour(0, 0, 0), MakeFaceColour(0, 0, 0)},
                                    {MakeFaceColour(255, 255, 255), MakeFaceColour(191, 191, 191)},
                                    {MakeFaceColour(1, 2, 3), MakeFaceColour(0, 1, 2)},
                                    {MakeFaceColour(254, 202, 103), MakeFaceColour(190, 151, 77)},
                                });
}

// The counted size is double the hotspot, so an odd dimension loses one pixel: 195 x 39 counts as
// 194 x 38.
TEST(FaceLayoutTest, IconsCountAsTwiceTheirHotspot) {
  // A 195 x 39 icon reports its hotspot at (97, 19); a 9 x 8 one at (4, 4).
  EXPECT_EQ(CountedIconSize(97, 19).width, 194u);
  EXPECT_EQ(CountedIconSize(97, 19).height, 38u);
  EXPECT_EQ(CountedIconSize(4, 4).width, 8u);
  EXPECT_EQ(CountedIconSize(4, 4).height, 8u);
}

TEST(FaceLayoutTest, PlaceIcon) {
  constexpr FacePoint kMargin = {3, 3};
  constexpr FacePoint kOffset = {1, 1};
  struct Case {
    const char* name;
    FaceRect item;
    int iconWidth, iconHeight;
    bool hasCaption, pressedPushButton;
    FacePoint expectedTopLeft;
    int expectedCaptionLeft;
  };
  // Without a caption the icon is centred, (16 - 8) / 2 = 4, and caption.left stays at item.left;
  // with one it sits at the 3-pixel margin and the caption starts at 3 + 14 = 17. A pressed push
  // button adds the 1-pixel offset, and an oversized icon gives (75 - 78) / 2 = -1 and (23 - 28) /
  // 2 = -2.
  const Case cases[] = {
      {"9 x 8 icon (counts 8 x 8) in 16 x 16", {0, 0, 16, 16}, 8, 8, false, false, {4, 4}, 0},
      {"195 x 39 icon (counts 194 x 38) in 195 x 39", {0, 0, 195, 39}, 194, 38, false, false, {0, 0}, 0},
      {"pressed push button", {0, 0, 16, 16}, 8, 8, false, true, {5, 5}, 0},
      {"check box with caption", {0, 0, 50, 20}, 14, 14, true, false, {3, 3}, 17},
      {"icon larger than the button truncates toward zero", {0, 0, 75, 23}, 78, 28, false, false, {-1, -2}, 0},
      {"item not at the origin", {10, 20, 26, 36}, 8, 8, false, false, {14, 24}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IconPlacement p = PlaceIcon(c.item, c.iconWidth, c.iconHeight, c.hasCaption, c.pressedPushButton,
                                      kMargin, kOffset);
    EXPECT_EQ(p.topLeft.x, c.expectedTopLeft.x);
    EXPECT_EQ(p.topLeft.y, c.expectedTopLeft.y);
    EXPECT_EQ(p.caption.left, c.expectedCaptionLeft);
    EXPECT_EQ(p.caption.right, c.item.right);
    EXPECT_EQ(p.caption.top, c.item.top);
  }
}

TEST(FaceLayoutTest, IconSlotFollowsPressAndHover) {
  struct Case {
    bool isCheckBox, pressed, hovered, hasOut;
    int slot;
  };
  // Slot 0 is chosen when a push button is hovered or pressed and whenever there is no out icon;
  // for a check box only pressing decides.
  const Case cases[] = {
      {false, false, false, true, 1}, {false, false, true, true, 0}, {false, true, false, true, 0},
      {true, false, true, true, 1},  // hovering a check box changes nothing
      {true, true, false, true, 0},   {false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseIconSlot(c.isCheckBox, c.pressed, c.hovered, c.hasOut), c.slot)
        << "check box " << c.isCheckBox << " pressed " << c.pressed << " hovered " << c.hovered << " out "
        << c.hasOut;
  }
  // With the same third argument of 1, a check box counts as pressed and a push button does not.
  EXPECT_TRUE(IsFacePressed(true, false, 1));
  EXPECT_FALSE(IsFacePressed(false, false, 1));
  EXPECT_TRUE(IsFacePressed(false, true, 0));
}

TEST(FaceLayoutTest, CheckRequestsStoreOnlyZeroOrOne) {
  const uintptr_t requests[] = {0, 1, 2, 3, 0xFFFFFFFFu};
  // Only 1 and 2 store a check, with 2 folded into 1; 3 and larger values clear it.
  const int expected[] = {0, 1, 1, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CheckStateForRequest(requests[i]), expected[i]) << requests[i];
}

TEST(FaceLayoutTest, TextBlockIsCentredWithTruncation) {
  const FaceRect space = {17, 0, 50, 20};
  // (33 - 25) / 2 = 4 gives left 21, and (20 - 13) / 2 = 3.5 truncates to top 3; a block 3 wider
  // than its space lands at -1.5, truncated to -1.
  const FaceRect centred = CentreTextBlock(space, {17, 0, 42, 13});  // 25 x 13 in 33 x 20
  EXPECT_EQ(centred.left, 21);
  EXPECT_EQ(centred.top, 3);
  EXPECT_EQ(centred.width(), 25);
  EXPECT_EQ(centred.height(), 13);
  const FaceRect wider = CentreTextBlock({0, 0, 10, 10}, {0, 0, 13, 10});
  EXPECT_EQ(wider.left, -1);
}

TEST(FaceLayoutTest, PictureUnderAButtonInHimetric) {
  // Pixels times 2540 over the DPI, truncated toward zero: 600 at 96 DPI is 15875, 1 pixel is
  // 26.46 and so 26, and -1 gives -26.
  EXPECT_EQ(PixelsToHimetric(600, 96), 15875);
  EXPECT_EQ(PixelsToHimetric(600, 120), 12700);
  EXPECT_EQ(PixelsToHimetric(1, 96), 26);  // 26.46
  EXPECT_EQ(PixelsToHimetric(-1, 96), -26);
  EXPECT_EQ(PixelsToHimetric(3, 96), 79);  // 79.375

  // The install button over a 600 x 300 picture that reports 7938 HIMETRIC of height.
  const HimetricSource s = PictureSourceUnder({289, 160, 484, 199}, 7938, 96, 96);
  EXPECT_EQ(s.x, 7646);
  EXPECT_EQ(s.y, 7938 - 4233);
  // cy is not the converted height, which would be 1031.875 and so 1031: the bottom edge 199
  // converts to 5265, flipped to 7938 - 5265 = 2673, and 2673 - 3705 gives -1032.
  EXPECT_EQ(s.cx, 5159);
  EXPECT_EQ(s.cy, -1032);
}

TEST(FaceLayoutTest, DialogOrigins) {
  const FaceRect mainClient = {100, 100, 700, 400};
  EXPECT_EQ(MessageDialogOrigin(mainClient).x, 249);
  EXPECT_EQ(MessageDialogOrigin(mainClient).y, 142);
  EXPECT_EQ(AgreementDialogOrigin(mainClient).x, 124);
  EXPECT_EQ(AgreementDialogOrigin(mainClient).y, 125);
  // On a monitor left of and above the primary one: truncation toward zero, not flooring.
  const FaceRect offScreen = {-700, -400, -100, -100};
  // The off-screen rectangle is the first one moved by (-800, -500): x moves by exactly that, 249
  // to -551, but y lands at -357 instead of 142 - 500 = -358, which is where a negative half is
  // truncated toward zero.
  EXPECT_EQ(MessageDialogOrigin(offScreen).x, -551);
  EXPECT_EQ(MessageDialogOrigin(offScreen).y, -357);
  EXPECT_EQ(AgreementDialogOrigin(offScreen).x, -676);
}

}  // namespace
