// The headless host: keys come from a script, snapshots go to files, and machine time runs
// as fast as the work allows. Scenario tests and batch runs use it.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "platform/host_port.h"
#include "platform/host_status.h"

namespace korva::host {

// Exit codes of a headless run that the host ends itself.
inline constexpr int kExitScriptDone = 3;
inline constexpr int kExitTimeLimit = 4;

// As the machine's status listener it puts problems and written files on standard error, and
// with progress on a progress line: one that updates in place on a terminal, a line every few
// seconds otherwise.
class HeadlessHost final : public platform::HostPort, public platform::StatusListener {
 public:
  HeadlessHost(std::vector<ScriptItem> script, std::filesystem::path snapDir, std::uint64_t timeLimitCounts);

  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool blocking) override;
  void timeAdvanced(platform::Machine& machine) override;
  void bell(platform::Machine& machine) override;

  // True when every signal source has run dry: a key test after the script is used up
  // then ends the run too. Without it, only a blocking key read does.
  void setSignalsExhausted(std::function<bool()> exhausted) { signalsExhausted_ = std::move(exhausted); }

  int bellCount() const { return bells_; }

  // Asked when the run would end because the script is used up: true when it has given the
  // host more items to run (insertScript), so that the run goes on.
  void setWhenScriptDone(std::function<bool()> more) { whenScriptDone_ = std::move(more); }
  // Items to run next, before the rest of the script.
  void insertScript(const std::vector<ScriptItem>& items);
  void showProgress(bool on) { progress_ = on; }
  // Whether the end of the run leaves the snapshot 'final' (it does unless told otherwise).
  void writeFinalSnapshot(bool on) { finalSnapshot_ = on; }

  void statusChanged(const platform::StatusReport& report, platform::StatusChange change) override;

 private:
  void writeSnapshot(platform::Machine& machine, const std::string& name);
  bool progressDue() const;
  void printProgress(const platform::StatusReport& report, bool now);
  [[noreturn]] void finish(platform::Machine& machine, int exitCode);

  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  std::filesystem::path snapDir_;
  std::uint64_t timeLimit_;
  std::uint64_t waitUntil_ = 0;
  std::uint32_t pressed_ = 0;  // presses of the current repeated key so far
  std::function<bool()> signalsExhausted_;
  std::function<bool()> whenScriptDone_;
  int bells_ = 0;
  bool progress_ = false;
  bool finalSnapshot_ = true;
  bool progressOnTerminal_ = false;
  bool progressLineOpen_ = false;  // a terminal's progress line waits to be overwritten
  std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace korva::host
