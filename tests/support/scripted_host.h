// A host for unit tests: hands the program prepared keystrokes one at a time and fails the
// test loudly when the program wants more keys than the test gave it. Between the keys a test
// can look at the machine while the program waits.
#pragma once
#include <deque>
#include <functional>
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
    if (stroke) keys_.push_back({*stroke, {}});
  }
  void type(std::string_view text) {
    for (char c : text) {
      const auto typed = platform::keyForCharacter(c);
      platform::Modifiers m;
      m.shift = typed->shift;
      key(typed->key, m);
    }
  }
  void stroke(platform::Keystroke s) { keys_.push_back({s, {}}); }
  // Runs `look` when the program next waits for a key, before the keys after it go in.
  void look(std::function<void()> look) { keys_.push_back({{}, std::move(look)}); }
  // Keys go in all at once, as if typed ahead; looks among them run at once.
  void typeAhead(platform::Machine& machine) {
    while (!keys_.empty()) {
      Step step = std::move(keys_.front());
      keys_.pop_front();
      if (step.look) {
        step.look();
      } else {
        machine.keyboard().pushKeystroke(step.stroke);
      }
    }
  }
  std::size_t pending() const { return keys_.size(); }
  int bells = 0;

  // Like a person at the keyboard, hands over the next key when the program waits for one
  // or tests for one after time has passed since it took the last one.
  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool blocking) override {
    if (!blocking && machine.lastKeyTakenAt() == machine.clock().now()) return std::nullopt;
    if (blocking && machine.keyboard().empty()) {
      while (!keys_.empty() && keys_.front().look) {
        const std::function<void()> look = std::move(keys_.front().look);
        keys_.pop_front();
        look();
      }
    }
    if (machine.keyboard().empty() && !keys_.empty() && !keys_.front().look) {
      machine.keyboard().pushKeystroke(keys_.front().stroke);
      keys_.pop_front();
    } else if (blocking && machine.keyboard().empty()) {
      throw OutOfKeys();
    }
    return std::nullopt;
  }
  void timeAdvanced(platform::Machine&) override {}
  void bell(platform::Machine&) override { ++bells; }

 private:
  struct Step {
    platform::Keystroke stroke;
    std::function<void()> look;  // when set, a look and no key
  };
  std::deque<Step> keys_;
};

}  // namespace korva::test
