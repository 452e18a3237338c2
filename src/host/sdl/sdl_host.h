// The window host: shows the emulated screen in an SDL2 window on a 4:3 picture, types the
// user's keys into the BIOS keyboard buffer, paces machine time to real time and sounds the bell.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/host_port.h"
#include "platform/machine.h"

namespace korva::host {

class SdlHost : public platform::HostPort {
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  // Opens a window titled "KORVA". Returns nullptr, with the reason for the user in `error`,
  // when there is no display to open it on.
  static std::unique_ptr<SdlHost> open(std::string& error);

  struct State;
  SdlHost(OpenKey, std::unique_ptr<State> state);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool blocking) override;
  void timeAdvanced(platform::Machine& machine) override;
  void bell(platform::Machine& machine) override;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace korva::host
