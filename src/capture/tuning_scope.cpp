/*
 * Plots the demodulator's measured period on a CGA or Hercules graphics screen, sweep after sweep,
 * while keys move the white and black levels. run() sets the mode, installs the demodulator and
 * repeats scopeSweep(), which draws the trace, counts periods into the histogram and passes keys
 * to actOnKey(). Level keys and autoLevels() write periods into the shared settings, and each
 * sweep takes its levels in hertz from there again. Trace and level lines reach video memory
 * through a table of row offsets filled once in the constructor. The clock is put right only after
 * the demodulator is out.
 */
#include "capture/tuning_scope.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "capture/time_of_day.h"
#include "config/configuration.h"
#include "display/video_layer.h"
#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"
#include "platform/pc/cga.h"
#include "platform/pc/hercules.h"
#include "ui/screen.h"

namespace korva::capture {
namespace {

constexpr int kHertzPerPeriod = 2380000;
constexpr int kMaxHertz = 0xFFFF;
constexpr int kLevelStep = 10;
constexpr int kLastPeriod = static_cast<int>(kGrayTableSize) - 1;
constexpr int kKeyColumns = 64;  // keys are looked at once every 64 columns

constexpr int kCgaRows = 200;
constexpr int kHerculesRows = 352;
constexpr int kCgaShift = 4;
constexpr int kHerculesShift = 3;
constexpr int kCgaLastTraceRow = 198;
constexpr int kHerculesLastTraceRow = platform::kHerculesHeight - 2;
constexpr std::uint32_t kCgaScreenBytes = 0x4000;
constexpr std::uint32_t kHerculesScreenBytes = 0x8000;
constexpr int kHerculesTitleRow = 13;
constexpr std::uint8_t kTitleColour = 1;

constexpr int kRowBytes = kScopeColumns / 8;

// Adding half the divisor turns truncation into rounding, for a numerator not negative and a
// divisor above 0: 2380000 / 1500 gives (2380000 + 750) / 1500 = 1587, not 1586.
int roundedQuotient(int numerator, int divisor) {
  return (numerator + divisor / 2) / divisor;
}

// White is the higher frequency and so the shorter period; with white below black, only the two
// outer bounds need a test.
bool periodsFitTable(int white, int black) {
  return white >= 0 && white < black && black <= kLastPeriod;
}

// Padding to six places keeps the title the same length at every level up to 65535, so a redrawn
// title covers the old one completely.
std::string levelText(int hertz) {
  char text[16];
  std::snprintf(text, sizeof text, "%6d", hertz);
  return text;
}

}  // namespace

std::uint16_t hertzOfPeriod(std::uint16_t period) {
  if (period == 0) return kMaxHertz;
  // The cap comes before the narrowing: period 37 gives 64324, but 36 gives 66111, which would
  // wrap to 575 in 16 bits.
  return static_cast<std::uint16_t>(std::min(roundedQuotient(kHertzPerPeriod, period), kMaxHertz));
}

// Anything below 1 Hz counts as 1 Hz, which avoids a division by zero and gives 2380000, far
// outside the gray table; callers check the range themselves.
int periodOfHertz(int hertz) {
  return roundedQuotient(kHertzPerPeriod, std::max(hertz, 1));
}

ScopeLevels scopeLevelsOf(const config::Settings& settings) {
  return {hertzOfPeriod(settings.whitePeriod), hertzOfPeriod(settings.blackPeriod)};
}

bool applyLevelKey(ui::KeyCode key, ScopeLevels& levels, config::Settings& settings) {
  // The move is tried on a copy, so a refused one leaves levels and settings both as they were.
  // With levels at 2300 and 1500 Hz (periods 1035 and 1587), PgUp makes black 1510 Hz, period
  // 1576.
  ScopeLevels moved = levels;
  switch (key) {
    case ui::key::kUp:
      moved.whiteHz += kLevelStep;
      moved.blackHz += kLevelStep;
      break;
    case ui::key::kDown:
      moved.whiteHz -= kLevelStep;
      moved.blackHz -= kLevelStep;
      break;
    case ui::key::kPgUp: moved.blackHz += kLevelStep; break;
    case ui::key::kPgDn: moved.blackHz -= kLevelStep; break;
    default: return false;
  }
  // No hertz at or below 0, none beyond what 16 bits hold, and periods the gray table has.
  const auto fits = [](int hertz) { return hertz > 0 && hertz <= kMaxHertz; };
  // A refused move still returns true: the key was a level key, and false would make actOnKey()
  // take it as the key that ends the scope.
  if (!fits(moved.whiteHz) || !fits(moved.blackHz)) return true;
  const int white = periodOfHertz(moved.whiteHz);
  const int black = periodOfHertz(moved.blackHz);
  if (!periodsFitTable(white, black)) return true;
  levels = moved;
  settings.whitePeriod = static_cast<std::uint16_t>(white);
  settings.blackPeriod = static_cast<std::uint16_t>(black);
  return true;
}

void autoLevels(const PeriodHistogram& histogram, config::Settings& settings) {
  const int bins = static_cast<int>(histogram.size());
  int sum = 0;
  // These starting values, and -1 for black below, stand when the histogram holds fewer than 30
  // counts; black is then not above white and the settings stay untouched.
  int white = bins;
  for (int i = 0; i < bins; ++i) {
    sum += histogram[static_cast<std::size_t>(i)];
    if (sum >= kAutoLevelSamples) {
      // The level goes one bin inside the one where the count reached 30; the search from the long
      // end does the same with i - 1.
      white = i + 1;
      break;
    }
  }
  sum = 0;
  int black = -1;
  for (int i = bins - 1; i >= 0; --i) {
    sum += histogram[static_cast<std::size_t>(i)];
    if (sum >= kAutoLevelSamples) {
      black = i - 1;
      break;
    }
  }
  // With black above white both steps keep it so: each takes less than the whole range.
  if (black <= white) return;
  // Black moves first, and white's step is taken from the range that remains. From 1001 and 1801,
  // black drops by 800 / 16 = 50 to 1751, then white rises by 750 / 8 = 93 to 1094.
  black -= (black - white) >> 4;
  white += (black - white) >> 3;
  if (!periodsFitTable(white, black)) return;
  settings.whitePeriod = static_cast<std::uint16_t>(white);
  settings.blackPeriod = static_cast<std::uint16_t>(black);
}

// The initializers for shift, last row and segment read hercules_, so it must stay declared before
// them in the class. On CGA a period of 1035 falls on row 1035 >> 4 = 64, on Hercules on row 1035
// >> 3 = 129.
TuningScope::TuningScope(Receiver& receiver, config::Settings& settings, config::AdapterKind adapter)
    : receiver_(receiver),
      settings_(settings),
      hercules_(adapter == config::AdapterKind::Hercules),
      shift_(hercules_ ? kHerculesShift : kCgaShift),
      lastTraceRow_(hercules_ ? kHerculesLastTraceRow : kCgaLastTraceRow),
      segment_(hercules_ ? platform::kHerculesPage0Segment : platform::kCgaSegment),
      levels_(scopeLevelsOf(settings)) {
  const int rows = hercules_ ? kHerculesRows : kCgaRows;
  for (int y = 0; y < rows; ++y) {
    rows_.push_back(hercules_
                        ? static_cast<std::uint16_t>(platform::herculesRowOffset(y) + display::kHerculesMarginBytes)
                        : platform::cgaRowOffset(y));
  }
}

void TuningScope::run() {
  platform::Machine& machine = receiver_.screen.machine;
  // Half seconds, three a sweep; 32 bits, so that hours of tuning do not wrap it.
  std::uint32_t sweepCounter = 0;
  if (hercules_) {
    display::setHerculesGraphics(machine);
  } else {
    display::setCgaTwoColourMode(machine);
  }
  // scopeSweep() waits on the demodulator's ticks and reads its periods, so every sweep lies
  // between this call and removeDemodulator().
  receiver_.demodulator.installDemodulator();
  for (;;) {
    sweepCounter += 3;
    const int key = scopeSweep();
    if (key == -1) continue;
    if (key != 'A') break;
    // Must run before the next sweep, which clears the histogram; that sweep also picks up the new
    // periods and draws their lines.
    autoLevels(histogram_, settings_);
  }
  receiver_.demodulator.removeDemodulator();
  correctTimeOfDay(sweepCounter);
  // Text mode 3; a Hercules card leaves graphics only through its own registers.
  display::leavePictureMode(machine, hercules_ ? config::AdapterKind::Hercules : config::AdapterKind::Cga);
}

// A key that is not a level key does not cut the sweep short: it is kept in the result while the
// remaining columns are drawn, so A finds a histogram with all 640 counts. A later such key in the
// same sweep replaces it.
int TuningScope::scopeSweep() {
  Demodulator& demodulator = receiver_.demodulator;
  int result = -1;
  histogram_.fill(0);
  levels_ = scopeLevelsOf(settings_);
  clearScreen();
  drawTitle();
  int previous = traceRow();
  // The level lines go on after the title, since they are inversions of whatever the row already
  // holds.
  invertRow(whiteRow());
  invertRow(blackRow());
  for (int x = 0; x < kScopeColumns; ++x) {
    // Two samples a column, each joined to the one before. The trace takes the period read
    // before each tick, the histogram the one read after the column's first tick.
    for (int sample = 0; sample < 2; ++sample) {
      const int row = traceRow();
      drawSegment(x, previous, row);
      demodulator.waitScopeTick();
      if (sample == 0) ++histogram_[demodulator.periodSum() % kHistogramBins];
      previous = row;
    }
    if (x % kKeyColumns == 0 && receiver_.screen.console.keyPressed()) actOnKey(result, previous);
  }
  return result;
}

// The first key waiting counts; those typed ahead of it are thrown away.
void TuningScope::actOnKey(int& result, int& previousRow) {
  const ui::KeyCode key = receiver_.screen.textEntry.getKey();
  // The old rows are taken now because whiteRow() and blackRow() follow levels_, which
  // applyLevelKey() is about to change.
  const int oldWhite = whiteRow();
  const int oldBlack = blackRow();
  if (!applyLevelKey(key, levels_, settings_)) {
    result = key;
    return;
  }
  // A second inversion takes the old lines away. This comes before the title is redrawn: its
  // characters replace whole bytes, and a line still crossing them could no longer be undone by
  // inverting.
  invertRow(oldWhite);
  invertRow(oldBlack);
  drawTitle();
  // Drawing took time, so the trace resumes from a fresh reading instead of joining to the one
  // before the key.
  previousRow = traceRow();
  invertRow(whiteRow());
  invertRow(blackRow());
}

int TuningScope::traceRow() const {
  return receiver_.demodulator.periodSum() >> shift_;
}

// A level beyond the last row of the table has no place on the screen and is not drawn.
void TuningScope::invertRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  platform::Machine& machine = receiver_.screen.machine;
  for (int b = 0; b < kRowBytes; ++b) {
    const auto offset = static_cast<std::uint16_t>(rows_[static_cast<std::size_t>(row)] + b);
    machine.poke(segment_, offset, static_cast<std::uint8_t>(machine.peek(segment_, offset) ^ 0xFF));
  }
}

void TuningScope::drawSegment(int x, int a, int b) {
  platform::Machine& machine = receiver_.screen.machine;
  // Periods too long for the screen run along the last trace row; on CGA that is every period from
  // 3168 up.
  a = std::min(a, lastTraceRow_);
  b = std::min(b, lastTraceRow_);
  // The leftmost pixel is the highest bit: column 10 is byte 1, mask 0x20. OR-ing it in keeps the
  // pixels already set in that byte.
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  for (int y = std::min(a, b); y <= std::max(a, b); ++y) {
    const auto offset = static_cast<std::uint16_t>(rows_[static_cast<std::size_t>(y)] + x / 8);
    machine.poke(segment_, offset, static_cast<std::uint8_t>(machine.peek(segment_, offset) | bit));
  }
}

// 59 characters: through the BIOS on CGA, from the firmware's 8 x 8 patterns on Hercules,
// whose BIOS knows no graphics.
void TuningScope::drawTitle() {
  const std::string title =
      "Tuning Oscilloscope: White Level=" + levelText(levels_.whiteHz) + "  Black_level=" + levelText(levels_.blackHz);
  platform::Machine& machine = receiver_.screen.machine;
  if (!hercules_) {
    machine.video().setCursor(0, 0);
    for (const char c : title) machine.video().writeTeletype(static_cast<std::uint8_t>(c), kTitleColour);
    return;
  }
  for (std::size_t i = 1; i <= title.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(title[i - 1]);
    for (int k = 0; k < 8; ++k) {
      const auto pattern = machine.peek(platform::bda::kRomSegment,
                                        static_cast<std::uint16_t>(platform::bda::kFont8x8Offset + 8 * code + k));
      // With i counting from 1, the first character lands in byte 2 of the row. Each pattern byte
      // replaces what was there, so old figures need no clearing.
      const auto offset = static_cast<std::uint16_t>(rows_[static_cast<std::size_t>(kHerculesTitleRow + k)] + i + 1);
      machine.poke(segment_, offset, pattern);
    }
  }
}

void TuningScope::clearScreen() {
  platform::Machine& machine = receiver_.screen.machine;
  const std::uint32_t bytes = hercules_ ? kHerculesScreenBytes : kCgaScreenBytes;
  for (std::uint32_t offset = 0; offset < bytes; ++offset)
    machine.poke(segment_, static_cast<std::uint16_t>(offset), 0);
}

// The DOS clock stood still while the demodulator was installed.
void TuningScope::correctTimeOfDay(std::uint32_t sweepCounter) {
  platform::Machine& machine = receiver_.screen.machine;
  if (settings_.rtcPresent != 0) {
    setDosClock(machine, readBatteryClock(machine));
    return;
  }
  ClockReading time = readDosClock(machine);
  // Three half seconds a sweep: five sweeps count 15 and add 7 seconds. The sum may pass 59, as
  // setDosClock() carries it on.
  time.second += static_cast<int>(sweepCounter / 2);
  setDosClock(machine, time);
}

void runTuningScope(Receiver& receiver, config::Configuration& configuration) {
  // The scope works on references, so levels moved here remain in the configuration after the
  // temporary object is gone.
  TuningScope(receiver, configuration.settings, configuration.tuningScopeAdapter).run();
}

}  // namespace korva::capture
