#include "platform/host_status.h"

#include <cmath>

#include "platform/pc/machine_clock.h"

namespace korva::platform {

void HostStatus::setListener(StatusListener* listener) {
  const std::lock_guard lock(listenerMutex_);
  listener_ = listener;
}

template <typename Change>
void HostStatus::update(StatusChange what, Change change) {
  const std::lock_guard reporting(listenerMutex_);
  StatusReport now;
  {
    const std::lock_guard lock(mutex_);
    change(report_);
    now = report_;
  }
  if (listener_ != nullptr) listener_->statusChanged(now, what);
}

void HostStatus::setState(ReceptionState state) {
  const std::uint64_t at = clock_.now();
  update(StatusChange::State, [&](StatusReport& r) {
    r.state = state;
    r.stateSince = at;
    if (state == ReceptionState::Receiving) r.linesReceived = 0;
  });
}

void HostStatus::setReception(int linesPerMinute, int ioc) {
  update(StatusChange::Reception, [&](StatusReport& r) {
    r.linesPerMinute = linesPerMinute;
    r.ioc = ioc;
  });
}

void HostStatus::setLinesReceived(int lines) {
  update(StatusChange::Lines, [&](StatusReport& r) { r.linesReceived = lines; });
}

void HostStatus::setAutoStart(int pictureNumber, std::string file) {
  update(StatusChange::AutoStart, [&](StatusReport& r) {
    r.autoStartPicture = pictureNumber;
    r.autoStartFile = std::move(file);
  });
}

void HostStatus::setSignal(std::optional<double> toneHz, std::optional<double> snrDb) {
  update(StatusChange::Signal, [&](StatusReport& r) {
    r.toneHz = toneHz;
    r.snrDb = snrDb;
  });
}

void HostStatus::reportOutput(const std::string& name, std::uint64_t bytes) {
  update(StatusChange::Output, [&](StatusReport& r) { r.lastOutput = name + ", " + std::to_string(bytes) + " bytes"; });
}

void HostStatus::reportProblem(std::string text) {
  update(StatusChange::Problem, [&](StatusReport& r) { r.problem = std::move(text); });
}

StatusReport HostStatus::report() const {
  const std::lock_guard lock(mutex_);
  return report_;
}

const char* stateName(ReceptionState state) {
  switch (state) {
    case ReceptionState::Idle: return "idle";
    case ReceptionState::AwaitingStartTone: return "awaiting start tone";
    case ReceptionState::Phasing: return "phasing";
    case ReceptionState::Receiving: return "receiving";
    case ReceptionState::Ended: return "ended";
  }
  return "";
}

std::string describeStatus(const StatusReport& r) {
  std::string text = stateName(r.state);
  if (r.state == ReceptionState::Receiving || r.state == ReceptionState::Ended) {
    text += " line " + std::to_string(r.linesReceived) + "/" + std::to_string(kStatusLines);
  }
  if (r.linesPerMinute != 0) text += " | " + std::to_string(r.linesPerMinute) + " LPM IOC " + std::to_string(r.ioc);
  if (r.autoStartPicture != 0) {
    text += " | AutoStart #" + std::to_string(r.autoStartPicture);
    if (!r.autoStartFile.empty()) text += " " + r.autoStartFile;
  }
  if (r.toneHz) text += " | tone " + std::to_string(std::lround(*r.toneHz)) + " Hz";
  if (r.snrDb) text += " SNR " + std::to_string(std::lround(*r.snrDb)) + " dB";
  if (!r.lastOutput.empty()) text += " | last: " + r.lastOutput;
  if (!r.problem.empty()) text += " | " + r.problem;
  return text;
}

}  // namespace korva::platform
