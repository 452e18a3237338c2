// Receiving one radio-fax picture into the MemoryImage: 640 pixels a scan line clocked from
// the interval timer, scan lines averaged by the index of cooperation, the live display, and
// the end of reception at the 450 Hz stop tone, a key or line 800; then the clock
// correction, the restart keys and the chaining of automatic reception.
#pragma once
#include <cstdint>

#include "capture/live_display.h"
#include "capture/receiver.h"
#include "files/picture.h"

namespace korva::platform {
class Machine;
}

namespace korva::capture {

// The key runCapture returns when reception ended by itself under AutoStart.
inline constexpr std::uint8_t kEndedByItself = 0xFF;

// Receives pictures until one ends without a restart key: `passes` (the IOC factor, 1..4)
// scan lines are averaged into each stored line; the picture's line count and view fields
// are set. Returns the key that ended reception, or kEndedByItself. The CGA and Hercules members
// set their own screen mode and leave in text mode; the EGA/VGA member draws on the mode
// its caller has set and leaves it.
std::uint8_t runCapture(Receiver& receiver, files::Picture& picture, CaptureMember member, std::uint16_t passes);

inline std::uint8_t captureEgaVga(Receiver& r, files::Picture& p, std::uint16_t passes) {
  return runCapture(r, p, CaptureMember::EgaVga, passes);
}
inline std::uint8_t captureCgaMonochrome(Receiver& r, files::Picture& p, std::uint16_t passes) {
  return runCapture(r, p, CaptureMember::CgaMonochrome, passes);
}
inline std::uint8_t captureCgaChart(Receiver& r, files::Picture& p, std::uint16_t passes) {
  return runCapture(r, p, CaptureMember::CgaChart, passes);
}
inline std::uint8_t captureCgaColor(Receiver& r, files::Picture& p, std::uint16_t passes) {
  return runCapture(r, p, CaptureMember::CgaColor, passes);
}
inline std::uint8_t captureHerculesMonochrome(Receiver& r, files::Picture& p, std::uint16_t passes) {
  return runCapture(r, p, CaptureMember::HerculesMonochrome, passes);
}
inline std::uint8_t captureHerculesChart(Receiver& r, files::Picture& p, std::uint16_t passes) {
  return runCapture(r, p, CaptureMember::HerculesChart, passes);
}

// The DOS time of day stands still while the demodulator is installed. After `scanLines`
// lines it is set from the battery clock when there is one, otherwise moved on by the time
// those lines took at the current line rate, into the next day past midnight.
void correctClockAfterCapture(platform::Machine& machine, const config::Configuration& configuration,
                              std::uint16_t scanLines);

}  // namespace korva::capture
