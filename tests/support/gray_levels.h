// What the receiver's default gray table (white period 1140, black 1630 timer counts) makes of
// the tone the encoder sends for a gray (1500 Hz black to 2300 Hz white): the level a
// scenario test expects in a received picture.
#pragma once
#include <cmath>
#include <cstdint>

#include "platform/pc/machine_clock.h"

namespace korva::test {

inline int expectedLevel(std::uint8_t gray) {
  const double hertz = 1500.0 + 800.0 * gray / 255.0;
  const int period = static_cast<int>(std::lround(static_cast<double>(platform::kTimerCountsPerSecond) / hertz));
  constexpr int kWhite = 1140;
  constexpr int kBlack = 1630;
  if (period <= kWhite) return 15;
  if (period >= kBlack) return 0;
  return (kBlack - period) * 14 / (kBlack - kWhite) + 1;
}

}  // namespace korva::test
