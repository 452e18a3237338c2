/*
 * Reads the time of day from the battery clock or DOS and writes it back to DOS, so that a caller
 * may add elapsed minutes and seconds to a reading without carrying them.
 */
#include "capture/time_of_day.h"

#include <algorithm>

#include "platform/bios/clock_bios.h"
#include "platform/machine.h"
#include "platform/pc/host_time.h"

namespace korva::capture {

ClockReading readBatteryClock(platform::Machine& machine) {
  const platform::BatteryTime t = platform::readBatteryTime(machine);
  // A negative conversion result counts as 0, so no negative field reaches the carries in
  // setDosClock.
  const auto digits = [](std::uint8_t bcd) { return std::max(platform::fromBcd(bcd), 0); };
  return {digits(t.ch), digits(t.cl), digits(t.dh), 0};
}

ClockReading readDosClock(platform::Machine& machine) {
  const platform::DosTime t = machine.dosClock().getTime();
  return {t.hour, t.minute, t.second, t.hundredths};
}

// Carries run from seconds up, as each may overflow the next: 23:59:70 becomes 24:00:10, then
// 00:00:10 with the date one day on.
void setDosClock(platform::Machine& machine, ClockReading time) {
  time.minute += time.second / 60;
  time.second %= 60;
  time.hour += time.minute / 60;
  time.minute %= 60;
  if (time.hour > 23) {
    const platform::DosDate today = machine.dosClock().getDate();
    int year = 0;
    int month = 0;
    int day = 0;
    // Going through a day count lets month and year ends roll over.
    platform::dateFromDays(platform::daysFromDate(today.year, today.month, today.day) + time.hour / 24, year, month,
                           day);
    time.hour %= 24;
    machine.dosClock().setDate(static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                               static_cast<std::uint8_t>(day));
  }
  machine.dosClock().setTime(static_cast<std::uint8_t>(time.hour), static_cast<std::uint8_t>(time.minute),
                             static_cast<std::uint8_t>(time.second), static_cast<std::uint8_t>(time.hundredths));
}

}  // namespace korva::capture
