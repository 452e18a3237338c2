// A host for unit tests: hands the program prepared keystrokes one at a time and fails the
// test loudly when the program wants more keys than the test gave it.
#pragma once
#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/host_port.h"
#include "platform/machine.h"

namespace korva::test {

struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("the program asked for more keys than the test typed") {}
};

class ScriptedHost final : public platform::HostPort {
 public:
  explicit ScriptedHost(platform::Machine& machine) { machine.attachHost(*this); }

  void key(platform::HostKey k, platform::Modifiers m = {}) {
    const auto stroke = platform::biosKeystroke(k, m, true);
    if (stroke) keys_.push_back(*stroke);
  }
  void type(std::string_view text) {
    for (char c : text) {
      const auto typed = platform::keyForCharacter(c);
      platform::Modifiers m;
      m.shift = typed->shift;
      key(typed->key, m);
    }
  }
  void stroke(platform::Keystroke s) { keys_.push_back(s); }
  // Keys go in all at once, as if typed ahead.
  void typeAhead(platform::Machine& machine) {
    while (!keys_.empty()) {
      machine.keyboard().pushKeystroke(keys_.front());
      keys_.pop_front();
    }
  }
  std::size_t pending() const { return keys_.size(); }
  int bells = 0;

  // Like a person at the keyboard, hands over the next key when the program waits for one
  // or tests for one after time has passed since it took the last one.
  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool blocking) override {
    if (!blocking && machine.lastKeyTakenAt() == machine.clock().now()) return std::nullopt;
    if (machine.keyboard().empty() && !keys_.empty()) {
      machine.keyboard().pushKeystroke(keys_.front());
      keys_.pop_front();
    } else if (blocking && machine.keyboard().empty()) {
      throw OutOfKeys();
    }
    return std::nullopt;
  }
  void timeAdvanced(platform::Machine&) override {}
  void bell(platform::Machine&) override { ++bells; }

 private:
  std::deque<platform::Keystroke> keys_;
};

}  // namespace korva::test
