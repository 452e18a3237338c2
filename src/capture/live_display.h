// The picture as it arrives: each capture member's way of putting every sample on the
// screen at once (planar gray levels with scrolling on EGA/VGA, dithered or thresholded
// bits squeezed onto one screen on CGA and Hercules).
#pragma once
#include <cstdint>
#include <memory>

#include "config/configuration.h"
#include "platform/machine.h"

namespace korva::capture {

// The six forms of the capture loop, one per kind of screen.
enum class CaptureMember : std::uint8_t {
  EgaVga,
  CgaMonochrome,
  CgaChart,
  CgaColor,
  HerculesMonochrome,
  HerculesChart,
};

// Which scan line of a stored line a sample belongs to: the first, one of the extra ones
// (IOC factor 3 and 4), or the final one that carries the mean.
enum class PassKind : std::uint8_t { First, Extra, Final };

class LiveDisplay {
 public:
  virtual ~LiveDisplay() = default;
  // Reception starts (again) at picture line 0; nothing on the screen is cleared.
  virtual void restart() = 0;
  // Sample k (0..639) of picture line j in the given pass, as a gray level 0..15.
  virtual void showSample(PassKind pass, int j, int k, std::uint8_t level) = 0;
  // A pass of line j is over; the next one draws over the same screen line.
  virtual void endPass() {}
  // Line j is complete; the next sample belongs to line j + 1.
  virtual void endLine(int j) = 0;
  // Before the wait for the next picture's start tone: the top of the picture is shown.
  virtual void rewind() {}
};

// The drawing of `member` on the machine's screen; the caller has set the screen mode.
std::unique_ptr<LiveDisplay> makeLiveDisplay(CaptureMember member, platform::Machine& machine,
                                             const config::Configuration& configuration);

// Two or three picture lines share a Hercules row: 800 lines on rows 0..346.
constexpr int herculesRowOfLine(int j) {
  return (222 * j) / 512;
}

}  // namespace korva::capture
