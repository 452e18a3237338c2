// What the emulated machine needs from the host it runs on: keys when the program asks for
// them, pacing of machine time, and the speaker.
#pragma once
#include <cstdint>
#include <optional>

namespace korva::platform {

class Machine;

class HostPort {
 public:
  virtual ~HostPort() = default;
  // The program asks for keyboard input. With `blocking` it will wait until a key is in the
  // buffer: the host must put one there, wait, or end the program. A host that waited returns
  // the machine-time instant it waited up to (std::nullopt when no time passed); the machine
  // then runs the timer ticks and signal edges of that span and moves its clock there, as in
  // any other wait. The host never moves the clock itself.
  virtual std::optional<std::uint64_t> serviceKeyboard(Machine& machine, bool blocking) = 0;
  // Machine time has moved on (a delay, a sampling loop, or the host's own wait for a key). A
  // window host keeps it in step with real time; a headless host only checks its limits.
  virtual void timeAdvanced(Machine& machine) = 0;
  // The console bell (character 7).
  virtual void bell(Machine& machine) = 0;
};

}  // namespace korva::platform
