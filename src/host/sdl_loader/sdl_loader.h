// Loads the SDL module (korva_sdl.so, beside the executable) the first time a window, the
// sound card or the list of capture devices is asked for, and reaches them through its table.
// Each returns nothing, with the reason in `error`, when the module cannot be loaded.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/signal/audio_input.h"
#include "platform/host_port.h"

namespace korva::host {

// A window titled "KORVA", as SdlHost::open.
std::unique_ptr<platform::HostPort> openWindowHost(std::string& error);
// The sound card's capture devices by the names `audio:NAME` opens.
std::optional<std::vector<std::string>> listCaptureDevices(std::string& error);
// A capture device, the opener AudioInput takes for the sound card.
std::unique_ptr<CaptureDevice> openSoundCardCapture(const std::string& device, double rate, CaptureSink sink,
                                                    std::string& error);

}  // namespace korva::host
