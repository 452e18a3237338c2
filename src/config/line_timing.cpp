#include "config/line_timing.h"

#include <cmath>

#include "platform/pc/wrap16.h"

namespace korva::config {
namespace {

// Pi as the program has always taken it; it decides the entries where the sine passes
// close to zero.
constexpr double kPi = 3.14159;
constexpr double kStopToneHz = 450.0;

}  // namespace

int linesPerMinute(LineRate rate) {
  switch (rate) {
    case LineRate::Lpm60: return 60;
    case LineRate::Lpm90: return 90;
    case LineRate::Lpm120: return 120;
    case LineRate::Lpm180: return 180;
    case LineRate::Lpm240: return 240;
  }
  return 0;
}

LineTiming deriveLineTiming(LineRate rate, std::int16_t c, std::int16_t t, LineTiming current) {
  // A rate's line lasts p/q of the 120 LPM line. Products wrap to 16 bits before the
  // division, as in the program's integer arithmetic, and the counts that dividing the pixel
  // clock drops (640 x remainder / q) go back into the line, so the line keeps its length.
  int p = 1;
  int q = 1;
  switch (rate) {
    case LineRate::Lpm60: p = 2; break;
    case LineRate::Lpm90:
      p = 4;
      q = 3;
      break;
    case LineRate::Lpm120: break;
    case LineRate::Lpm180:
      p = 2;
      q = 3;
      break;
    case LineRate::Lpm240: q = 2; break;
    default: return current;
  }
  using platform::wrapToInt16;
  const int scaledPixel = wrapToInt16(p * c);
  const int dropped = (scaledPixel % q) * 640 / q;
  return {wrapToInt16(scaledPixel / q), wrapToInt16(wrapToInt16(p * t) / q + dropped)};
}

void buildStopToneReference(StopToneReference& reference, LineRate rate) {
  const int lpm = linesPerMinute(rate);
  if (lpm == 0) return;
  const double step = 2.0 * kPi * kStopToneHz / (640.0 * lpm / 60.0);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    reference[i] = std::sin(static_cast<double>(i + 1) * step) > 0.0 ? 1 : 0;
  }
}

}  // namespace korva::config
