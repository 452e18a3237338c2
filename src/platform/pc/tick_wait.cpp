#include "platform/pc/tick_wait.h"

#include <cstdint>

#include "platform/machine.h"
#include "platform/pc/wrap16.h"

namespace korva::platform {

void waitTick(Machine& machine, std::uint16_t& deadline, std::int16_t step) {
  for (;;) {
    const std::uint16_t now = readTimerCount(machine);
    const std::int16_t difference = wrapToInt16(wrapDifference16(deadline, now));
    if (difference > step) break;
    // The difference grows as the count falls: straight to the instant it exceeds the step.
    // Arrived there, the reading passes the test (one or two counts past the step); it is read
    // again only when the host took the clock further, or a step of 32767 would wrap.
    const std::uint64_t due =
        Pit8253::instantAfterFall(machine.clock().now(), static_cast<std::uint64_t>(step + 1 - difference));
    machine.advanceTo(due);
    if (machine.clock().now() == due && step < INT16_MAX) break;
  }
  deadline = wrapDifference16(deadline, static_cast<std::uint16_t>(step));
}

}  // namespace korva::platform
