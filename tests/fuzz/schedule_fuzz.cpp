// The schedule reader on any KORVA.SCH: what it accepts writes back to a file it reads the
// same, and a pass of the schedule over the first entry's own date and time copes with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "capture/start_tone.h"
#include "overlay/services/schedule_file.h"

using namespace korva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = overlay::parseSchedule(std::span<const std::uint8_t>(data, size));
  if (!parsed) return 0;
  const auto written = overlay::serializeSchedule(*parsed);
  const auto reread = overlay::parseSchedule(written);
  if (!reread || overlay::serializeSchedule(*reread) != written) std::abort();

  ui::AutoStartState autoStart;
  autoStart.schedule = parsed->schedule;
  const ui::ScheduleEntry& first = parsed->schedule[0];
  capture::checkSchedule(autoStart, first.year, first.month, first.day,
                         static_cast<std::int16_t>(first.hour * 60 + first.minute));
  return 0;
}
