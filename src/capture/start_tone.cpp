#include "capture/start_tone.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "capture/phasing_signal.h"
#include "capture/time_of_day.h"
#include "config/configuration.h"
#include "platform/bios/clock_bios.h"
#include "platform/machine.h"
#include "platform/pc/host_time.h"
#include "platform/pc/tick_wait.h"
#include "platform/pc/wrap16.h"
#include "ui/auto_start_state.h"
#include "ui/screen.h"

namespace korva::capture {
namespace {

constexpr int kSettlingDelays = 24;  // of 500 ms
constexpr std::uint32_t kSettlingDelayMs = 500;
constexpr int kScheduleDelays = 50;  // of 100 ms
constexpr std::uint32_t kScheduleDelayMs = 100;
constexpr std::uint32_t kPauseAfterToneMs = 6000;
constexpr std::int16_t kNoSchedule = 999;  // pictures to take when no schedule applies
constexpr int kBlocksPerSecond = 5;
constexpr int kKeyTestAttempts = 32;
constexpr std::size_t kLinePixels = 640;
// The window of fine samples around each of the pulse's edges: ten pixels either side (the
// pulse is 32 wide), for many of the tone's zero crossings either side of the edge; and the
// counts between two fine samples at most: a fifth to an eighth of the tone's half period, so
// that no crossing is missed and the instant at which a reading changes is placed within 100
// counts.
constexpr double kEdgeWindowPixels = 10;
constexpr int kFineSampleCounts = 100;
// Phasing lines averaged before the line start is first checked against the pulse (it is
// checked again each time their number has doubled), and how far off (pixels) it must be to
// be moved.
constexpr int kAlignAfterLines = 4;
constexpr std::size_t kAlignSlack = 2;
// Where the pulse's first white pixel lies in a line that a clean white run started.
constexpr std::size_t kWhiteRunStart = kPhasingWhiteRun + 1;

std::uint16_t midPeriodOf(const config::Settings& settings) {
  return static_cast<std::uint16_t>((settings.whitePeriod + settings.blackPeriod) / 2);
}

// Removes a fired one-time entry: the later ones move down a place, and the last place keeps
// its former entry with the year 0.
void removeEntry(ui::AutoStartState& autoStart, std::size_t position) {
  auto& schedule = autoStart.schedule;
  for (std::size_t e = position; e + 1 < schedule.size(); ++e) schedule[e] = schedule[e + 1];
  schedule.back().year = 0;
}

// The correlator: one block of 61 sample pairs on the 3966-count grid, +1 for each sample that
// agrees with a black/white square wave of one sample per half period, -1 for each that does
// not. Returns the signed score.
std::int16_t scoreBlock(Receiver& receiver, std::uint16_t midPeriod) {
  std::int16_t score = 0;
  std::uint16_t due = receiver.demodulator.readTimer();
  for (int pair = 0; pair < kStartTonePairsPerBlock; ++pair) {
    platform::waitTick(receiver.screen.machine, due, kStartToneSampleCounts);
    score = static_cast<std::int16_t>(score + (receiver.demodulator.periodSum() > midPeriod ? 1 : -1));
    platform::waitTick(receiver.screen.machine, due, kStartToneSampleCounts);
    score = static_cast<std::int16_t>(score + (receiver.demodulator.periodSum() > midPeriod ? -1 : 1));
  }
  return score;
}

}  // namespace

void checkSchedule(ui::AutoStartState& autoStart, std::int16_t year, std::int16_t month, std::int16_t day,
                   std::int16_t minuteOfDay) {
  auto& schedule = autoStart.schedule;
  if (schedule[0].month == 0) {
    autoStart.autoFileStem.clear();
    autoStart.autoStartRemaining = kNoSchedule;
    autoStart.scheduleIndex = -1;
    return;
  }
  for (std::size_t e = 0; e < schedule.size(); ++e) {
    const ui::ScheduleEntry& entry = schedule[e];
    const bool dateMatches =
        entry.year < 0 || (entry.year % 100 == year % 100 && entry.day == day && entry.month == month);
    const bool timeMatches = entry.hour < 0 || std::abs(entry.hour * 60 + entry.minute - minuteOfDay) < 2;
    if (!dateMatches || !timeMatches) continue;
    autoStart.autoStartRemaining = entry.pictureCount;
    autoStart.autoFileStem = entry.fileStem;
    autoStart.fileNumber = static_cast<std::uint16_t>(entry.lastFileNumber);
    if (entry.hour >= 0 && entry.year > 0) {
      // A one-time entry is used up. The one that moves into its place waits for the next
      // pass, and a later entry that fires in this pass still takes over.
      autoStart.scheduleIndex = -1;
      removeEntry(autoStart, e);
    } else {
      autoStart.scheduleIndex = static_cast<std::int16_t>(e);
    }
  }
}

void awaitStartTone(Receiver& receiver) {
  platform::Machine& machine = receiver.screen.machine;
  platform::Console& console = receiver.screen.console;
  const config::Settings& settings = receiver.configuration.settings;
  const bool batteryClock = settings.rtcPresent != 0;
  receiver.autoStart.startToneHeard = false;

  // Settling: the receiver's squelch and AGC after the previous picture.
  for (int i = 0; i < kSettlingDelays && !console.keyPressed(); ++i) console.delay(kSettlingDelayMs);

  while (!console.keyPressed() && receiver.autoStart.autoStartRemaining < 1) {
    const ClockReading now = batteryClock ? readBatteryClock(machine) : readDosClock(machine);
    const platform::DosDate today = machine.dosClock().getDate();
    checkSchedule(receiver.autoStart, static_cast<std::int16_t>(today.year), static_cast<std::int16_t>(today.month),
                  static_cast<std::int16_t>(today.day), static_cast<std::int16_t>(now.hour * 60 + now.minute));
    for (int i = 0; i < kScheduleDelays; ++i) console.delay(kScheduleDelayMs);
  }

  // While the demodulator is installed the timer tick is masked and the DOS clock stands
  // still; the blocks counted here put it right afterwards.
  const std::uint16_t midPeriod = midPeriodOf(settings);
  ClockReading time = readDosClock(machine);
  receiver.demodulator.installDemodulator();
  int blocks = 0;
  std::int16_t score = 0;
  do {
    score = static_cast<std::int16_t>(std::abs(scoreBlock(receiver, midPeriod)));
    if (++blocks == kStartToneBlocksPerMinute) {
      blocks = 0;
      ++time.minute;
    }
  } while (!console.keyPressed() && score <= kStartToneThreshold);
  receiver.demodulator.removeDemodulator();

  if (batteryClock) {
    time = readBatteryClock(machine);
  } else {
    time.second += blocks / kBlocksPerSecond;
  }
  setDosClock(machine, time);

  if (console.keyPressed()) return;
  console.delay(kPauseAfterToneMs);
}

void waitForPhasing(Receiver& receiver) {
  const std::uint16_t midPeriod = midPeriodOf(receiver.configuration.settings);
  Demodulator& demodulator = receiver.demodulator;

  // A run of white pixels: the phasing pulse. A black reading ends the attempt; the next
  // attempt looks at the following pixel of the grid (machine time moves only in the waits,
  // so an attempt never reads the same instant twice).
  int run = 0;
  for (int attempt = 1; run < kPhasingWhiteRun; ++attempt) {
    run = 0;
    while (run < kPhasingWhiteRun && demodulator.periodSum() < midPeriod) {
      receiver.waitPixel();
      ++run;
    }
    if (run < kPhasingWhiteRun) receiver.waitPixel();
    if (attempt % kKeyTestAttempts == 0 && receiver.screen.console.keyPressed()) run = kPhasingWhiteRun;
  }

  std::array<std::uint8_t, kLinePixels> reference{};
  for (std::uint8_t& level : reference) {
    receiver.waitPixel();
    level = demodulator.grayLevel(demodulator.periodSum());
  }
  receiver.endScanLine();

  // The phasing lines repeat the recorded one but for noise; the first line that departs
  // clearly from their own level of difference is the picture.
  PhasingEnd end(reference);
  const int pixelClocks = receiver.configuration.working.pixelClocks;
  const double lineCounts = kLinePixels * static_cast<double>(pixelClocks) + receiver.lineCorrection();
  // The pulse's next edges lie where the recorded line shows them, one line on; both are
  // measured, for twice the edges in the same time.
  const double halfWindow = kEdgeWindowPixels * static_cast<double>(pixelClocks);
  using Edge = PulseEdgeMeter::Edge;
  const auto meterFrom = [&](Edge edge, double lineBegins) {
    std::array<double, kLinePixels> levels{};
    std::copy(reference.begin(), reference.end(), levels.begin());
    const double at = (static_cast<double>(pulseEdge(levels, edge)) + 0.5) * pixelClocks;
    return PulseEdgeMeter(reference, edge, lineBegins + at, lineCounts, halfWindow);
  };
  std::array<PulseEdgeMeter, 2> meters = {meterFrom(Edge::Rising, 0), meterFrom(Edge::Falling, 0)};
  bool measure = receiver.autoTiming && pixelClocks > 0 && meters[0].usable();
  const int fineSamples = std::max(1, pixelClocks / kFineSampleCounts);
  const auto fineStep = static_cast<std::int16_t>(pixelClocks / fineSamples);
  double lineStart = 0;  // counts from the start of the first compared line
  bool departed = false;
  std::array<std::uint8_t, kLinePixels> line{};
  std::array<double, kLinePixels> profile{};
  int phasingLines = 0;
  do {
    for (std::size_t k = 0; k < kLinePixels; ++k) {
      const double due = lineStart + static_cast<double>((k + 1) * static_cast<std::size_t>(pixelClocks));
      if (measure && (meters[0].reaches(due) || meters[1].reaches(due))) {
        // Fine samples between the pixels, on a grid of their own: the pixel grid stays as it is.
        std::uint16_t fine = demodulator.pixelDeadline;
        for (int j = 1; j < fineSamples; ++j) {
          platform::waitTick(receiver.screen.machine, fine, fineStep);
          const std::uint8_t fineLevel = demodulator.grayLevel(demodulator.periodSum());
          const double instant = due - pixelClocks + j * fineStep;
          const double crossing = instant - platform::wrapDifference16(demodulator.lastEdgeCount(), fine);
          for (PulseEdgeMeter& meter : meters) meter.add(fineLevel, instant, crossing);
        }
      }
      receiver.waitPixel();
      const std::uint8_t level = demodulator.grayLevel(demodulator.periodSum());
      line[k] = level;
      if (measure) {
        for (PulseEdgeMeter& meter : meters) {
          meter.add(level, due, due - platform::wrapDifference16(demodulator.lastEdgeCount(), demodulator.pixelDeadline));
          meter.passed(due);
        }
      }
    }
    receiver.endScanLine();
    departed = end.departs(reference, line);
    if (departed) break;
    lineStart += lineCounts;
    for (std::size_t k = 0; k < kLinePixels; ++k) profile[k] += line[k];
    ++phasingLines;
    if (phasingLines >= kAlignAfterLines && (phasingLines & (phasingLines - 1)) == 0) {
      // In noise a white pixel read as black can restart the white run and so start the
      // lines late. The mean of the phasing lines shows the pulse's edge: where the white run
      // of a clean signal starts, a dozen pixels before the line's end. The grid moves on by
      // whole pixels until its lines start there again, and the recorded line with it.
      const std::size_t edge = pulseEdge(profile, Edge::Rising);
      const std::size_t late = (edge + kWhiteRunStart) % kLinePixels;
      if (late >= kAlignSlack && late <= kLinePixels - kAlignSlack) {
        // The pixels waited out are still compared: the line that ends phasing may pass
        // meanwhile, and the picture then starts at the moved line start.
        for (std::size_t k = 0; k < late; ++k) {
          receiver.waitPixel();
          line[k] = demodulator.grayLevel(demodulator.periodSum());
        }
        if (late >= kLinePixels / 4) {
          departed = end.departs(std::span<std::uint8_t>(reference).first(late),
                                 std::span<const std::uint8_t>(line).first(late));
        }
        if (departed) break;
        std::rotate(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(late), reference.end());
        std::rotate(profile.begin(), profile.begin() + static_cast<std::ptrdiff_t>(late), profile.end());
        lineStart += static_cast<double>(late * static_cast<std::size_t>(pixelClocks));
        // The edges measured so far keep their instants; a meter that could not read the
        // recorded line tries the moved one.
        if (!meters[0].usable()) {
          meters = {meterFrom(Edge::Rising, lineStart), meterFrom(Edge::Falling, lineStart)};
          measure = receiver.autoTiming && meters[0].usable();
        }
      }
    }
  } while (!receiver.screen.console.keyPressed());

  if (!measure || !departed) return;
  const auto rising = meters[0].linePeriod(lineStart);
  const auto falling = meters[1].linePeriod(lineStart);
  if (rising && falling) receiver.useMeasuredLine(combinedPeriod(*rising, *falling));
}

}  // namespace korva::capture
