// Opens the source a --comN option names, bound to machine time from `originCounts` on.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/signal/signal_spec.h"
#include "platform/host_status.h"
#include "platform/pc/host_time.h"
#include "platform/pc/signal_source.h"

namespace korva::host {

struct OpenedSignal {
  std::unique_ptr<platform::SignalSource> source;
  // For a recording that says when it began.
  std::optional<platform::LocalTime> recordingStart;
};

// Nothing, with the reason in `error`, when the source cannot be opened. With a status, an
// audio source reports its signal estimate there, and what happens to it as `portName`'s.
std::optional<OpenedSignal> openSignalSource(const SignalSpec& binding, std::uint64_t originCounts, bool headless,
                                             std::string& error, platform::HostStatus* status = nullptr,
                                             const std::string& portName = {});

}  // namespace korva::host
