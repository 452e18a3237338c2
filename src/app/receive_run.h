// korva --receive: the real program, headless, on a recording. A built-in key script sets
// AutoStart up for any date and time; after each picture is saved the run views it and
// exports it as PNG through the viewer's own key, starts AutoStart again, and prints one
// line for the picture.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/host_status.h"

namespace korva::app {

// The stem of the numbered pictures: RX01.FAX, RX02.FAX, ...
inline constexpr const char* kReceiveStem = "RX";

// AutoStart listens for a start tone only once its receiver has settled, 12 s after it
// starts; the recording begins this much later in machine time, so that a start tone at its
// very first sample is heard.
inline constexpr std::uint64_t kRecordingLeadSeconds = 15;

// The keys that start the run.
std::string receiveStartScript();

class ReceiveRun final : public platform::StatusListener {
 public:
  // Machine time `originCounts` is the recording's first sample; `next` gets every change too.
  ReceiveRun(host::HeadlessHost& host, platform::StatusListener& next, std::uint64_t originCounts, std::ostream& out);

  void statusChanged(const platform::StatusReport& report, platform::StatusChange change) override;
  // At the end of the recording: a picture still coming in is ended with a key, so that it
  // is saved and exported like the others. True when keys were given.
  bool recordingEnded();
  // Says the run is over: a picture saved but not yet exported is listed too.
  void finish();
  int pictures() const { return pictures_; }

 private:
  void printPicture(const std::string& png);

  host::HeadlessHost& host_;
  platform::StatusListener& next_;
  std::uint64_t origin_;
  std::ostream& out_;
  std::uint64_t started_ = 0;
  std::uint64_t ended_ = 0;
  int lines_ = 0;
  platform::ReceptionState state_ = platform::ReceptionState::Idle;
  bool cutShort_ = false;
  std::string fax_;  // saved, waiting for its PNG
  int pictures_ = 0;
};

}  // namespace korva::app
