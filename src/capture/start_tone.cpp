#include "capture/start_tone.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/bios/clock_bios.h"
#include "platform/pc/host_time.h"
#include "platform/pc/tick_wait.h"
#include "platform/pc/wrap16.h"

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

std::uint16_t midPeriodOf(const config::Settings& settings) {
  return static_cast<std::uint16_t>((settings.whitePeriod + settings.blackPeriod) / 2);
}

// The time of day as the program keeps it while the timer tick is masked.
struct ClockReading {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The battery clock's time (BCD), hundredths 0; a byte that is not BCD reads as 0.
ClockReading readBatteryClock(platform::Machine& machine) {
  const platform::BatteryTime t = platform::readBatteryTime(machine);
  const auto digits = [](std::uint8_t bcd) { return std::max(platform::fromBcd(bcd), 0); };
  return {digits(t.ch), digits(t.cl), digits(t.dh), 0};
}

ClockReading readDosClock(platform::Machine& machine) {
  const platform::DosTime t = machine.dosClock().getTime();
  return {t.hour, t.minute, t.second, t.hundredths};
}

// Sets the DOS time. An hour past 23 (the minute count ran over midnight) moves the date on
// by a day instead of leaving a time DOS refuses.
void setDosClock(platform::Machine& machine, ClockReading time) {
  if (time.hour > 23) {
    time.hour -= 24;
    const platform::DosDate today = machine.dosClock().getDate();
    int year = 0;
    int month = 0;
    int day = 0;
    platform::dateFromDays(platform::daysFromDate(today.year, today.month, today.day) + 1, year, month, day);
    machine.dosClock().setDate(static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                               static_cast<std::uint8_t>(day));
  }
  machine.dosClock().setTime(static_cast<std::uint8_t>(time.hour), static_cast<std::uint8_t>(time.minute),
                             static_cast<std::uint8_t>(time.second), static_cast<std::uint8_t>(time.hundredths));
}

// Removes a fired one-time entry: the later ones move down a place, and the last place keeps
// its former entry with the year 0.
void removeEntry(AutoStartState& autoStart, std::size_t position) {
  auto& schedule = autoStart.schedule;
  for (std::size_t e = position; e + 1 < schedule.size(); ++e) schedule[e] = schedule[e + 1];
  schedule.back().year = 0;
}

// The correlator: one block of 61 sample pairs on the 3966-count grid, +1 for each sample that
// agrees with a black/white square wave of one sample per half period, -1 for each that does
// not. Returns the signed score.
std::int16_t scoreBlock(StartToneContext& context, std::uint16_t midPeriod) {
  std::int16_t score = 0;
  std::uint16_t due = context.demodulator.readTimer();
  for (int pair = 0; pair < kStartTonePairsPerBlock; ++pair) {
    platform::waitTick(context.machine, due, kStartToneSampleCounts);
    score = static_cast<std::int16_t>(score + (context.demodulator.periodSum() > midPeriod ? 1 : -1));
    platform::waitTick(context.machine, due, kStartToneSampleCounts);
    score = static_cast<std::int16_t>(score + (context.demodulator.periodSum() > midPeriod ? -1 : 1));
  }
  return score;
}

void waitPixel(StartToneContext& context) {
  platform::waitTick(context.machine, context.demodulator.pixelDeadline, context.configuration.working.pixelClocks);
}

void endLine(StartToneContext& context) {
  context.demodulator.pixelDeadline = platform::wrapDifference16(
      context.demodulator.pixelDeadline, static_cast<std::uint16_t>(context.configuration.working.lineCorrection));
}

}  // namespace

void checkSchedule(AutoStartState& autoStart, std::int16_t year, std::int16_t month, std::int16_t day,
                   std::int16_t minuteOfDay) {
  auto& schedule = autoStart.schedule;
  if (schedule[0].month == 0) {
    autoStart.autoFileStem.clear();
    autoStart.autoStartRemaining = kNoSchedule;
    autoStart.scheduleIndex = -1;
    return;
  }
  for (std::size_t e = 0; e < schedule.size(); ++e) {
    const ScheduleEntry& entry = schedule[e];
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

void awaitStartTone(StartToneContext& context) {
  platform::Machine& machine = context.machine;
  platform::Console& console = context.console;
  const config::Settings& settings = context.configuration.settings;
  const bool batteryClock = settings.rtcPresent != 0;
  context.startToneHeard = false;

  // Settling: the receiver's squelch and AGC after the previous picture.
  for (int i = 0; i < kSettlingDelays && !console.keyPressed(); ++i) console.delay(kSettlingDelayMs);

  while (!console.keyPressed() && context.autoStart.autoStartRemaining < 1) {
    const ClockReading now = batteryClock ? readBatteryClock(machine) : readDosClock(machine);
    const platform::DosDate today = machine.dosClock().getDate();
    checkSchedule(context.autoStart, static_cast<std::int16_t>(today.year), static_cast<std::int16_t>(today.month),
                  static_cast<std::int16_t>(today.day), static_cast<std::int16_t>(now.hour * 60 + now.minute));
    for (int i = 0; i < kScheduleDelays; ++i) console.delay(kScheduleDelayMs);
  }

  // While the demodulator is installed the timer tick is masked and the DOS clock stands
  // still; the blocks counted here put it right afterwards.
  const std::uint16_t midPeriod = midPeriodOf(settings);
  ClockReading time = readDosClock(machine);
  context.demodulator.installDemodulator();
  int blocks = 0;
  std::int16_t score = 0;
  do {
    score = static_cast<std::int16_t>(std::abs(scoreBlock(context, midPeriod)));
    if (++blocks == kStartToneBlocksPerMinute) {
      blocks = 0;
      if (++time.minute > 59) {
        time.minute -= 60;
        ++time.hour;
      }
    }
  } while (!console.keyPressed() && score <= kStartToneThreshold);
  context.demodulator.removeDemodulator();

  if (batteryClock) {
    time = readBatteryClock(machine);
  } else {
    time.second += blocks / kBlocksPerSecond;
    if (time.second > 59) {
      time.second -= 60;
      ++time.minute;
    }
    if (time.minute > 59) {
      time.minute -= 60;
      ++time.hour;
    }
  }
  setDosClock(machine, time);

  if (console.keyPressed()) return;
  console.delay(kPauseAfterToneMs);
}

void waitForPhasing(StartToneContext& context) {
  const std::uint16_t midPeriod = midPeriodOf(context.configuration.settings);
  Demodulator& demodulator = context.demodulator;

  // A run of white pixels: the phasing pulse. A black reading ends the attempt; the next
  // attempt looks at the following pixel of the grid (machine time moves only in the waits,
  // so an attempt never reads the same instant twice).
  int run = 0;
  for (int attempt = 1; run < kPhasingWhiteRun; ++attempt) {
    run = 0;
    while (run < kPhasingWhiteRun && demodulator.periodSum() < midPeriod) {
      waitPixel(context);
      ++run;
    }
    if (run < kPhasingWhiteRun) waitPixel(context);
    if (attempt % kKeyTestAttempts == 0 && context.console.keyPressed()) run = kPhasingWhiteRun;
  }

  std::array<std::uint8_t, kLinePixels> reference{};
  for (std::uint8_t& level : reference) {
    waitPixel(context);
    level = demodulator.grayLevel(demodulator.periodSum());
  }
  endLine(context);

  // The phasing lines repeat the recorded one; the first line that does not is the picture.
  int total = 0;
  do {
    total = 0;
    for (const std::uint8_t level : reference) {
      waitPixel(context);
      total += std::abs(static_cast<int>(level) - static_cast<int>(demodulator.grayLevel(demodulator.periodSum())));
    }
    endLine(context);
  } while (!context.console.keyPressed() && total <= kPhasingLineDifference);
}

}  // namespace korva::capture
