// The headless host: keys come from a script, snapshots go to files, and machine time runs
// as fast as the work allows. Scenario tests and batch runs use it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "platform/host_port.h"

namespace korva::host {

// Exit codes of a headless run that the host ends itself.
inline constexpr int kExitScriptDone = 3;
inline constexpr int kExitTimeLimit = 4;

class HeadlessHost final : public platform::HostPort {
 public:
  HeadlessHost(std::vector<ScriptItem> script, std::filesystem::path snapDir, std::uint64_t timeLimitCounts);

  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool blocking) override;
  void timeAdvanced(platform::Machine& machine) override;
  void bell(platform::Machine& machine) override;

  // True when every signal source has run dry: a key test after the script is used up
  // then ends the run too. Without it, only a blocking key read does.
  void setSignalsExhausted(std::function<bool()> exhausted) { signalsExhausted_ = std::move(exhausted); }

  int bellCount() const { return bells_; }

 private:
  void writeSnapshot(platform::Machine& machine, const std::string& name);
  [[noreturn]] void finish(platform::Machine& machine, int exitCode);

  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  std::filesystem::path snapDir_;
  std::uint64_t timeLimit_;
  std::uint64_t waitUntil_ = 0;
  std::uint32_t pressed_ = 0;  // presses of the current repeated key so far
  std::function<bool()> signalsExhausted_;
  int bells_ = 0;
};

}  // namespace korva::host
