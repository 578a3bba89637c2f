// The installer's background pictures as its own decoder (OleLoadPicture) renders them, for
// comparing a page on the screen with its artwork.
#pragma once

#include <string>

#include "support/ui_test_support.h"

// A 600 x 300 rendering of src/resources/art/<fileName>; width 0 when it cannot be decoded.
ScreenCapture RenderArtwork(const std::string& fileName);
