// The program's side of the tone demodulator on a serial port: the port and interrupt
// controller set-up, the edge interrupt handler that keeps the latest tone period in
// periodSum, the timer reads the sampling loops poll, and the table from a tone period to a
// gray level. Everything goes through the machine's ports and the DOS vector services.
#pragma once
#include <array>
#include <cstdint>

#include "config/configuration.h"
#include "platform/pc/interrupt_vectors.h"

namespace korva::platform {
class Machine;
}  // namespace korva::platform

namespace korva::capture {

inline constexpr std::size_t kGrayTableSize = 8192;
// A gray level per tone period in timer counts: 0 (black, long period) .. 15 (white).
using GrayTable = std::array<std::uint8_t, kGrayTableSize>;

// Timer counts between two samples of the tuning oscilloscope (1.1717 ms).
inline constexpr std::int16_t kScopeTickCounts = 2796;

struct DemodulatorLink {
  std::int16_t irqLine = 0;  // the vector is 8 + irqLine
  std::uint16_t modemStatusPort = 0;
  std::uint16_t modemControlPort = 0;
  std::uint16_t lineControlPort = 0;
  std::uint16_t interruptEnablePort = 0;
  std::uint8_t irqMask = 0;
  bool installed = false;
  platform::FarPointer savedVector;
};

// Fills the table from the two corner periods: 15 up to `whitePeriod`, falling linearly to 1
// just below `blackPeriod`, 0 from `blackPeriod` on. Corners outside 0..8191 are cut to the
// table; equal corners make a plain white/black step at that period.
void buildGrayTable(GrayTable& table, std::uint16_t whitePeriod, std::uint16_t blackPeriod);
// The gray level of a period; periods beyond the table are black, like every long period.
inline std::uint8_t grayLevelOf(const GrayTable& table, std::uint16_t period) {
  return period < kGrayTableSize ? table[period] : 0;
}

class Demodulator {
 public:
  explicit Demodulator(platform::Machine& machine);
  ~Demodulator();
  Demodulator(const Demodulator&) = delete;
  Demodulator& operator=(const Demodulator&) = delete;

  // Fills the link from the UART base and the interrupt line; clears `installed` and sets
  // periodSum to 0. Touches no hardware.
  void setDemodulatorPort(std::uint16_t base, std::int16_t irqLine);
  // The port the settings name (COM1..COM4 and their interrupt number); for any other port
  // number the link stays as it is.
  void setDemodulatorPort(const config::Configuration& configuration);

  // Masks the timer tick, hooks the line's vector, starts both deadlines at the current
  // reading, unmasks the line and programs the UART. Does nothing when already installed.
  // A line above 7 has no place on the controller: its vector and mask are left alone, so
  // no edge ever arrives (as with no demodulator at all).
  void installDemodulator();
  // Unmasks the timer tick; when installed, also masks the line, turns the UART's
  // interrupts off and gives the vector back.
  void removeDemodulator();

  // The current count of timer channel 0.
  std::uint16_t readTimer();
  // The oscilloscope's sample clock: the tick wait on scopeDeadline.
  void waitScopeTick();

  // Rebuilds the gray table from the Settings' white and black periods.
  void buildGrayTable(const config::Settings& settings);
  const GrayTable& grayTable() const { return grayTable_; }
  std::uint8_t grayLevel(std::uint16_t period) const { return grayLevelOf(grayTable_, period); }

  // The length of the last full tone cycle in timer counts, as the handler left it.
  std::uint16_t periodSum() const { return periodSum_; }
  // The timer's reading at the latest edge.
  std::uint16_t lastEdgeCount() const { return lastEdgeCount_; }
  const DemodulatorLink& link() const { return link_; }

  // Readings at which the last pixel and the last oscilloscope sample were due.
  std::uint16_t pixelDeadline = 0;
  std::uint16_t scopeDeadline = 0;

 private:
  void demodulatorEdge();
  bool lineOnController() const { return link_.irqLine >= 0 && link_.irqLine <= 7; }
  std::uint8_t vectorNumber() const { return static_cast<std::uint8_t>(8 + link_.irqLine); }
  void maskTimerTick();
  void unmaskTimerTick();

  platform::Machine& machine_;
  platform::FarPointer handlerAddress_;
  DemodulatorLink link_;
  GrayTable grayTable_{};
  std::uint16_t lastEdgeCount_ = 0;
  std::uint16_t lastInterval_ = 0;
  std::uint16_t periodSum_ = 0;
};

}  // namespace korva::capture
