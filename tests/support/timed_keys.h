// Keys that a person presses at given machine times, for tests on the emulated PC without a
// host: each goes into the BIOS buffer at the first keyboard service once its time has come,
// one a service; a blocking read waits for the next one, moving time on to it.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/host_port.h"
#include "platform/machine.h"

namespace korva::test {

class TimedKeys final : public platform::HostPort {
 public:
  explicit TimedKeys(platform::Machine& machine) { machine.attachHost(*this); }
  void press(std::uint64_t atCounts, char c) { press(atCounts, {static_cast<std::uint8_t>(c), 0x10}); }
  void press(std::uint64_t atCounts, platform::Keystroke stroke) { keys_.push_back({atCounts, stroke}); }
  bool allPressed() const { return keys_.empty(); }

  // Called at every keyboard service, before a key goes in: what the program did so far.
  std::function<void(platform::Machine&)> onService;

  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool blocking) override {
    if (onService) onService(machine);
    if (keys_.empty()) {
      if (blocking) throw std::runtime_error("the program waits for a key the test did not press");
      return std::nullopt;
    }
    if (keys_.front().at > machine.clock().now()) {
      return blocking ? std::optional(keys_.front().at) : std::nullopt;
    }
    machine.keyboard().pushKeystroke(keys_.front().stroke);
    keys_.pop_front();
    return std::nullopt;
  }
  void timeAdvanced(platform::Machine&) override {}
  void bell(platform::Machine&) override {}

 private:
  struct Key {
    std::uint64_t at;
    platform::Keystroke stroke;
  };
  std::deque<Key> keys_;
};

}  // namespace korva::test
