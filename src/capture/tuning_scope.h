// The tuning oscilloscope: the measured tone period plotted against time, 640 columns a
// sweep, in a two-colour graphics mode, with lines at the white and black levels of the gray
// table and a title giving both in hertz. The arrow keys move the levels and A sets them from
// what the last sweep saw; they change the settings in memory, so the next capture uses them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "capture/receiver.h"
#include "config/settings.h"
#include "ui/key_code.h"

namespace korva::config {
class Configuration;
}

namespace korva::capture {

inline constexpr int kScopeColumns = 640;
inline constexpr std::size_t kHistogramBins = 4096;
// How many periods of a sweep each end of the range sets aside.
inline constexpr std::uint16_t kAutoLevelSamples = 30;

// One count per column of a sweep, at the period's bin (period mod 4096).
using PeriodHistogram = std::array<std::uint16_t, kHistogramBins>;

// Hertz and timer counts convert through 2380000, rounded to the nearest integer. A period
// of 0, or one too short for 16 bits of hertz, reads as 65535 Hz.
std::uint16_t hertzOfPeriod(std::uint16_t period);
int periodOfHertz(int hertz);

// The two levels in hertz, as the title shows them and the level keys move them.
struct ScopeLevels {
  int whiteHz = 0;
  int blackHz = 0;
};
ScopeLevels scopeLevelsOf(const config::Settings& settings);

// Up and Down move both levels by 10 Hz, PgUp and PgDn the black level only; the periods
// follow at once. A move that would leave 0 <= whitePeriod < blackPeriod <= 8191 (the gray
// table's range) is not made. False when `key` is not a level key.
bool applyLevelKey(ui::KeyCode key, ScopeLevels& levels, config::Settings& settings);

// Sets the periods from a sweep: the 30 shortest and the 30 longest periods fix the range,
// which is then drawn in by 1/16 at the black end and by 1/8 of what is left at the white
// end. A sweep whose periods fill no range (one or two neighbouring bins) leaves them alone.
void autoLevels(const PeriodHistogram& histogram, config::Settings& settings);

class TuningScope {
 public:
  // Draws on Hercules graphics for a Hercules adapter and on CGA 640 x 200 for the others.
  TuningScope(Receiver& receiver, config::Settings& settings, config::AdapterKind adapter);

  // The whole command: sweeps until a key other than a level key or A; the clock
  // correction; text mode.
  void run();
  // One sweep on the mode already set, with the demodulator installed: -1, or the key that
  // ended it (A among them).
  int scopeSweep();

  const PeriodHistogram& histogram() const { return histogram_; }
  const ScopeLevels& levels() const { return levels_; }
  // The screen rows of the level lines; they may lie beyond the screen.
  int whiteRow() const { return periodOfHertz(levels_.whiteHz) >> shift_; }
  int blackRow() const { return periodOfHertz(levels_.blackHz) >> shift_; }

 private:
  int traceRow() const;
  void invertRow(int row);
  void drawSegment(int x, int a, int b);
  void drawTitle();
  void clearScreen();
  void actOnKey(int& result, int& previousRow);
  void correctTimeOfDay(std::uint32_t sweepCounter);

  Receiver& receiver_;
  config::Settings& settings_;
  bool hercules_;
  int shift_;         // a period in timer counts shifted right by it is a screen row
  int lastTraceRow_;  // the last row but one
  std::uint16_t segment_;
  std::vector<std::uint16_t> rows_;  // the video-memory offset of every screen row
  PeriodHistogram histogram_{};
  ScopeLevels levels_;
};

// T on the main menu, on the adapter the configuration gives the scope.
void runTuningScope(Receiver& receiver, config::Configuration& configuration);

}  // namespace korva::capture
