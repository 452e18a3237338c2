#include "app/receive_run.h"

#include <cstdio>
#include <variant>

#include "platform/pc/machine_clock.h"

namespace korva::app {
namespace {

// After a save the program waits for the next start tone: the first key breaks that off and
// is taken at the main menu. V shows the picture, Ctrl+F2 exports the whole of it, Esc leaves
// the viewer, and A then S start AutoStart again with the schedule as it was. The waits let
// the viewer ask for its keys first: keys typed ahead of it may be thrown away.
constexpr const char* kExportKeys = "KEY V\nKEY Ctrl+F2\nKEY Esc\nKEY A\nKEY S\n";

std::string timeInRecording(std::uint64_t counts) {
  const std::uint64_t seconds = counts / platform::kTimerCountsPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file name of an output report ("C:\RX01.FAX, 123 bytes").
std::string outputName(const std::string& output) {
  return output.substr(0, output.rfind(", "));
}

}  // namespace

std::string receiveStartScript() {
  // Entry 1 of the set-up screen: month 1, day 1, year -1 (any date), hour -1 (any time),
  // 99 pictures under the stem; "quit when done" stays off, S starts.
  std::string keys = "KEY A\n";
  for (const char* value : {"1", "1", "-1", "-1"}) keys += std::string("KEY Enter\nTYPE ") + value + "\nKEY Enter\n";
  keys += "KEY Right\nKEY Enter\nTYPE 99\nKEY Enter\n";
  keys += std::string("KEY Enter\nTYPE ") + kReceiveStem + "\nKEY Enter\n";
  return keys + "KEY S\n";
}

ReceiveRun::ReceiveRun(host::HeadlessHost& host, platform::StatusListener& next, std::uint64_t originCounts,
                       std::ostream& out)
    : host_(host), next_(next), origin_(originCounts), out_(out) {}

void ReceiveRun::statusChanged(const platform::StatusReport& report, platform::StatusChange change) {
  next_.statusChanged(report, change);
  const auto sinceOrigin = [this](std::uint64_t counts) { return counts > origin_ ? counts - origin_ : 0; };
  if (change == platform::StatusChange::State) {
    state_ = report.state;
    if (report.state == platform::ReceptionState::Receiving) started_ = sinceOrigin(report.stateSince);
    if (report.state == platform::ReceptionState::Ended) {
      ended_ = sinceOrigin(report.stateSince);
      lines_ = report.linesReceived;
    }
  }
  if (change != platform::StatusChange::Output) return;
  const std::string name = outputName(report.lastOutput);
  if (endsWith(name, ".FAX")) {
    if (!fax_.empty()) printPicture("");
    fax_ = name;
    host_.insertScript(std::get<std::vector<host::ScriptItem>>(host::parseKeyScript(kExportKeys)));
  } else if (endsWith(name, ".PNG") && !fax_.empty()) {
    printPicture(name);
  }
}

void ReceiveRun::printPicture(const std::string& png) {
  ++pictures_;
  out_ << fax_ << (png.empty() ? " (no PNG)" : " " + png) << ": " << lines_ << " lines, " << timeInRecording(started_)
       << " to " << timeInRecording(ended_) << " in the recording" << std::endl;
  fax_.clear();
}

bool ReceiveRun::recordingEnded() {
  if (state_ != platform::ReceptionState::Receiving || cutShort_) return false;
  cutShort_ = true;
  host_.insertScript(std::get<std::vector<host::ScriptItem>>(host::parseKeyScript("KEY Esc\n")));
  return true;
}

void ReceiveRun::finish() {
  if (!fax_.empty()) printPicture("");
  if (pictures_ == 0) out_ << "No picture found in the recording." << std::endl;
}

}  // namespace korva::app
