// Geometry of the capsule-shaped progress bar; the painting lives in the main window.
#pragma once

struct ProgressBarGeometry {
  int radius;      // half the bar's height
  int capTop;
  int capBottom;
  int innerLeft;   // where the straight part begins, after the left cap
  int innerRight;  // where it ends, before the right cap
  int fillX;       // right end of the filled straight part
};

ProgressBarGeometry ComputeProgressBar(float fraction, int left, int top, int right, int bottom);
