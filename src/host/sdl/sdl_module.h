// The table that the SDL module (korva_sdl.so) hands the program: the window host and the
// sound card, the only code that needs SDL. A run without a window and without the sound card
// never loads the module, so it never loads SDL and the libraries SDL brings.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/signal/audio_input.h"
#include "platform/host_port.h"

namespace korva::host {

// Raised whenever the table or a type it passes changes: the program refuses a module built
// for another.
inline constexpr std::uint32_t kSdlModuleVersion = 1;
inline constexpr const char* kSdlModuleFile = "korva_sdl.so";
inline constexpr const char* kSdlModuleEntry = "korva_sdl_module";

struct SdlModuleTable {
  std::uint32_t version;
  // SdlHost::open.
  std::unique_ptr<platform::HostPort> (*openWindow)(std::string& error);
  // captureDeviceNames.
  std::optional<std::vector<std::string>> (*captureDeviceNames)(std::string& error);
  // openSdlCapture.
  std::unique_ptr<CaptureDevice> (*openCapture)(const std::string& device, double rate, CaptureSink sink,
                                                std::string& error);
};

}  // namespace korva::host
