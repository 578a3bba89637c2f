// Pictures loaded from this test program's copy of the installer's resources.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <memory>

#include "controls/picture_size.h"
#include "controls/resource_images.h"
#include "resources/resource.h"
#include "support/gdiplus_session.h"

namespace {

// Each test gets the screen's device context in SetUp and releases it in TearDown; loads and
// renders use it as their target device.
class ResourceImages : public ::testing::Test {
 protected:
  void SetUp() override { screen_ = ::GetDC(nullptr); }
  void TearDown() override { ::ReleaseDC(nullptr, screen_); }
  HDC screen_ = nullptr;
};

TEST_F(ResourceImages, EveryBackgroundLoadsAt600By300) {
  // The 600 by 300 expectations hold only at 96 dpi, because pixel sizes come from the himetric
  // size scaled by this resolution: 15875 himetric at 96 dpi gives 600.
  ASSERT_EQ(::GetDeviceCaps(screen_, LOGPIXELSX), 96) << "the test display is expected at 96 dpi";
  for (WORD id : {IDR_JPEG_READY, IDR_JPEG_INSTALLING, IDR_JPEG_FINISHED}) {
    ResourcePicture picture;
    ASSERT_EQ(LoadJpegResource(picture, id, screen_), 1) << "picture " << id;
    EXPECT_NE(picture.picture, nullptr);
    EXPECT_EQ(picture.widthPixels, 600) << "picture " << id;
    EXPECT_EQ(picture.heightPixels, 300) << "picture " << id;
    EXPECT_EQ(picture.widthPixels, HimetricToPixels(picture.widthHimetric, 96));
    ReleaseResourcePicture(picture);
  }
}

// The grid mixes exact values, halves, a negative value and a large one, so any rounding that
// differs from MulDiv shows up at some resolution.
TEST_F(ResourceImages, PixelSizeRoundsLikeMulDiv) {
  for (int himetric : {15875, 7938, 127, 126, 1, 2539, -127, 100000})
    for (int dpi : {72, 96, 120, 144})
      EXPECT_EQ(HimetricToPixels(himetric, dpi), ::MulDiv(himetric, dpi, kHimetricPerInch)) << himetric << "@" << dpi;
}

// 4321 is assumed to be an id with no JPEG resource.
TEST_F(ResourceImages, MissingPictureLeavesTheRecordEmpty) {
  ResourcePicture picture;
  EXPECT_EQ(LoadJpegResource(picture, 4321, screen_), 0);
  EXPECT_EQ(picture.picture, nullptr);
  EXPECT_EQ(picture.widthPixels, 0);
  EXPECT_EQ(picture.heightPixels, 0);
  ReleaseResourcePicture(picture);  // nothing to release: no effect
  RenderResourcePicture(picture, screen_);  // skipped, does not fail
  EXPECT_EQ(picture.picture, nullptr);
}

// The extra reference keeps the picture alive after the record lets go, so its count can be read
// at the end.
TEST_F(ResourceImages, ReleasingTwiceReleasesOnce) {
  ResourcePicture picture;
  ASSERT_EQ(LoadJpegResource(picture, IDR_JPEG_READY, screen_), 1);
  IPicture* observer = picture.picture;
  observer->AddRef();
  ReleaseResourcePicture(picture);
  ReleaseResourcePicture(picture);
  EXPECT_EQ(picture.picture, nullptr);
  // Only our own reference is left if the record gave back exactly one.
  EXPECT_EQ(observer->Release(), 0u);
}

// The mark is a PNG loaded through the GDI+ session rather than as an IPicture, so its size is
// read with GDI+ calls.
TEST_F(ResourceImages, MarkLoadsAsA250PixelImage) {
  const UniqueGdipImage mark = LoadPngResource();
  ASSERT_TRUE(mark);
  UINT width = 0, height = 0;
  EXPECT_EQ(GdiPlus().GdipGetImageWidth(mark.get(), &width), Gdiplus::Ok);
  EXPECT_EQ(GdiPlus().GdipGetImageHeight(mark.get(), &height), Gdiplus::Ok);
  EXPECT_EQ(width, 250u);
  EXPECT_EQ(height, 250u);
}

}  // namespace
