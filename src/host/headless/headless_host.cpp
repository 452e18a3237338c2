#include "host/headless/headless_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "platform/machine.h"
#include "platform/video/png_encoder.h"
#include "platform/video/presenter.h"

namespace korva::host {

namespace {
// A terminal's progress line is redrawn at most this often; elsewhere a line is written this
// often.
constexpr auto kTerminalEvery = std::chrono::milliseconds(200);
constexpr auto kLogEvery = std::chrono::seconds(5);
}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptItem> script, std::filesystem::path snapDir, std::uint64_t timeLimitCounts)
    : script_(std::move(script)),
      snapDir_(std::move(snapDir)),
      timeLimit_(timeLimitCounts),
      progressOnTerminal_(::isatty(STDERR_FILENO) != 0) {}

void HeadlessHost::insertScript(const std::vector<ScriptItem>& items) {
  script_.insert(script_.begin() + static_cast<std::ptrdiff_t>(next_), items.begin(), items.end());
}

void HeadlessHost::statusChanged(const platform::StatusReport& report, platform::StatusChange change) {
  const bool event = change == platform::StatusChange::Problem || change == platform::StatusChange::Output;
  if (event) {
    if (progressLineOpen_) std::cerr << '\n';
    progressLineOpen_ = false;
    if (change == platform::StatusChange::Problem) std::cerr << "korva: " << report.problem << '\n';
    if (change == platform::StatusChange::Output) std::cerr << "korva: wrote " << report.lastOutput << '\n';
  }
  if (progress_) {
    printProgress(report, change == platform::StatusChange::State || change == platform::StatusChange::AutoStart);
  }
}

bool HeadlessHost::progressDue() const {
  return std::chrono::steady_clock::now() - lastProgress_ >= (progressOnTerminal_ ? kTerminalEvery : kLogEvery);
}

void HeadlessHost::printProgress(const platform::StatusReport& report, bool now) {
  if (!now && !progressDue()) return;
  lastProgress_ = std::chrono::steady_clock::now();
  std::string line = "korva: " + platform::describeStatus(report);
  if (progressOnTerminal_) {
    // A line longer than the terminal would wrap, and the next one not cover it.
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col) {
      line.resize(size.ws_col - 1u);
    }
    std::cerr << '\r' << line << "\x1b[K" << std::flush;
    progressLineOpen_ = true;
  } else {
    std::cerr << line << '\n';
  }
}

std::optional<std::uint64_t> HeadlessHost::serviceKeyboard(platform::Machine& machine, bool blocking) {
  // Nobody types a key in no time after the program took the last one: a key test at that
  // instant (getKey throwing away type-ahead, say) sees nothing new, and no snapshot is taken
  // yet. Otherwise the next key would be handed over only to be thrown away.
  if (!blocking && machine.lastKeyTakenAt() == machine.clock().now()) return std::nullopt;
  while (machine.keyboard().empty()) {
    if (next_ == script_.size()) {
      if (!blocking && !(signalsExhausted_ && signalsExhausted_())) return std::nullopt;
      if (whenScriptDone_ && whenScriptDone_()) continue;
      finish(machine, kExitScriptDone);
    }
    const ScriptItem& item = script_[next_];
    if (const auto* wait = std::get_if<ScriptWait>(&item)) {
      waitUntil_ = machine.clock().now() + platform::countsFromMilliseconds(wait->milliseconds);
      ++next_;
      continue;
    }
    // What follows a WAIT, a key or a snapshot, happens once its time has come. A program
    // that waits for a key anyway waits until then; the next call finds the time come.
    if (machine.clock().now() < waitUntil_) return blocking ? std::optional(waitUntil_) : std::nullopt;
    if (const auto* snap = std::get_if<ScriptSnap>(&item)) {
      writeSnapshot(machine, snap->name);
      ++next_;
    } else {
      // A repeated key stays one item: the presses are counted off, never spelled out.
      const auto& key = std::get<ScriptKey>(item);
      machine.keyboard().press(key.key, key.modifiers);
      if (++pressed_ == key.repeat) {
        pressed_ = 0;
        ++next_;
      }
      return std::nullopt;  // one key at a time
    }
  }
  return std::nullopt;
}

void HeadlessHost::timeAdvanced(platform::Machine& machine) {
  if (progress_ && progressDue()) printProgress(machine.status().report(), false);
  if (machine.clock().now() > timeLimit_) {
    std::cerr << "korva: the run reached its time limit of " << platform::millisecondsFromCounts(timeLimit_) / 1000
              << " s of machine time\n";
    finish(machine, kExitTimeLimit);
  }
}

void HeadlessHost::bell(platform::Machine&) {
  ++bells_;
}

void HeadlessHost::writeSnapshot(platform::Machine& machine, const std::string& name) {
  const std::filesystem::path base = snapDir_ / name;
  std::ofstream text(base.string() + ".txt", std::ios::binary);
  text << platform::textSnapshot(machine);
  const platform::EncodedPng png = platform::encodePng(platform::presentScreen(machine, true));
  if (!png.ok()) {
    std::cerr << "korva: cannot encode the snapshot " << base.string() << ".png: " << png.error << "\n";
    machine.terminate(2);
  }
  std::ofstream image(base.string() + ".png", std::ios::binary);
  image.write(reinterpret_cast<const char*>(png.bytes.data()), static_cast<std::streamsize>(png.bytes.size()));
  text.close();
  image.close();
  if (!text || !image) {
    std::cerr << "korva: cannot write the snapshot " << base.string() << ".txt/.png\n";
    machine.terminate(2);
  }
}

void HeadlessHost::finish(platform::Machine& machine, int exitCode) {
  if (progressLineOpen_) std::cerr << '\n';
  progressLineOpen_ = false;
  if (finalSnapshot_) writeSnapshot(machine, "final");
  machine.terminate(exitCode);
}

}  // namespace korva::host
