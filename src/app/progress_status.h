// What the progress timer shows: the percentage text and the status line, as pure functions of
// the values the timer passes in (the tick count included), so they are tested without a window
// or a clock.
#pragma once

#include <cstdint>
#include <string>

// "...N%" with N the fraction times 100, computed in double precision from the 32-bit float and
// truncated towards zero: 0.999 gives "...99%", and 7 of 10 files (0.699999988f) "...69%".
std::string FormatProgressText(float fraction);

constexpr int kPromotionalLineCount = 6;
// The promotional lines, GBK, in the order they rotate.
extern const char* const kPromotionalLines[kPromotionalLineCount];
// Shown instead while the download server cannot be reached.
extern const char kNetworkFailureLine[];

// The rotating status line. One per window lifetime: the rotation clock starts at the first tick.
struct StatusLine {
  std::string statusText = kPromotionalLines[0];
  int32_t sloganIndex = 0;
  uint32_t lastRotationTick = 0;
  bool rotationStarted = false;
};

constexpr uint32_t kRotationPeriodMs = 3000;

// One timer tick at nowTick (milliseconds, as GetTickCount counts them; the unsigned difference
// makes the counter's wrap-around harmless). While the network fails the failure line is shown
// and the rotation neither advances nor restarts its clock.
void AdvanceStatusLine(StatusLine& line, uint32_t nowTick, bool networkFailed);
