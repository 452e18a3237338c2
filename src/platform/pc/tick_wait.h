// The timer primitives every sampling loop stands on: reading channel 0 the way the program
// does (counter-latch command, low byte, high byte, with interrupts held off), and the tick
// wait that takes samples on a fixed grid of timer readings.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace korva::platform {

inline std::uint16_t readTimerCount(Machine& machine) {
  return machine.readTimerCount();
}

// Waits until (deadline - reading), as a signed 16-bit number, is greater than `step`, then
// moves the deadline on by exactly `step`, so that a late call shortens the next wait instead
// of shifting the grid. A call that is already late returns at once. Only the 16-bit
// difference counts: a deadline left stale for longer than half a wrap either lets samples
// through at once until it has caught up (difference between step + 1 and 32767) or waits
// until the counter has come round to it (negative difference), at most one wrap (27.46 ms).
// Machine time moves only here: straight to the first instant the condition can hold.
void waitTick(Machine& machine, std::uint16_t& deadline, std::int16_t step);

}  // namespace korva::platform
