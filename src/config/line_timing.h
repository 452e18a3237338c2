// What follows from the line rate: the timer counts of a pixel and of a scan line, and the
// 450 Hz stop-tone reference the capture compares every scan line against.
#pragma once
#include <array>
#include <cstdint>

#include "config/settings.h"

namespace korva::config {

struct LineTiming {
  std::int16_t pixelClocks;
  std::int16_t lineCorrection;
};

// Timer counts per pixel and per line at a line rate, from the 120 LPM values, in the 16-bit
// arithmetic of the program; a rate outside 0..4 keeps `current`.
LineTiming deriveLineTiming(LineRate rate, std::int16_t clocksPerPixel, std::int16_t timingCorrection,
                            LineTiming current);

// A 450 Hz square wave sampled at the pixel rate of a line rate: 640 pixels and the eight
// positions the reference phase can shift it by. 1 where the wave is positive.
inline constexpr std::size_t kStopToneReferenceSize = 648;
using StopToneReference = std::array<std::uint8_t, kStopToneReferenceSize>;

// Rebuilds the reference for `rate`; a rate outside 60..240 LPM leaves it as it was.
void buildStopToneReference(StopToneReference& reference, LineRate rate);

// Scan lines a minute at a rate; 0 for a rate outside the five.
int linesPerMinute(LineRate rate);

}  // namespace korva::config
