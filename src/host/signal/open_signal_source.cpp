#include "host/signal/open_signal_source.h"

#include <unistd.h>

#include "host/sdl_loader/sdl_loader.h"
#include "host/signal/audio_input.h"
#include "host/signal/demodulated_source.h"
#include "host/signal/file_input.h"
#include "host/signal/pcm_input.h"
#include "host/signal/serial_source.h"
#include "host/signal/silent_source.h"

namespace korva::host {

std::optional<OpenedSignal> openSignalSource(const SignalSpec& binding, std::uint64_t originCounts, bool headless,
                                             std::string& error, platform::HostStatus* status,
                                             const std::string& portName) {
  const auto demodulated = [&](std::unique_ptr<SampleInput> input) {
    auto source = std::make_unique<DemodulatedSource>(std::move(input), originCounts);
    if (status != nullptr) source->reportTo(*status, portName + " " + binding.text);
    return source;
  };
  OpenedSignal opened;
  switch (binding.kind) {
    case SignalKind::Silent: opened.source = std::make_unique<SilentSource>(headless); break;
    case SignalKind::File: {
      auto input = FileInput::open(binding.target, error);
      if (input == nullptr) return std::nullopt;
      opened.recordingStart = input->recordingStart();
      opened.source = demodulated(std::move(input));
      break;
    }
    case SignalKind::Pcm:
      opened.source = demodulated(std::make_unique<PcmInput>(STDIN_FILENO, binding.sampleRate));
      break;
    case SignalKind::Audio: {
      auto input = AudioInput::open(binding.target, error, openSoundCardCapture);
      if (input == nullptr) return std::nullopt;
      opened.source = demodulated(std::move(input));
      break;
    }
    case SignalKind::Serial: {
      auto lines = openSerialPort(binding.target, error);
      if (lines == nullptr) return std::nullopt;
      opened.source = std::make_unique<SerialSource>(std::move(lines), originCounts, hostMonotonicNanoseconds);
      break;
    }
  }
  return opened;
}

}  // namespace korva::host
