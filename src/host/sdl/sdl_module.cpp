// The SDL module's entry: its table, the one symbol it exports.
#include "host/sdl/sdl_module.h"

#include "host/sdl/audio_devices.h"
#include "host/sdl/sdl_host.h"

namespace {

using namespace korva::host;

std::unique_ptr<korva::platform::HostPort> openWindow(std::string& error) { return SdlHost::open(error); }

constexpr SdlModuleTable kTable{kSdlModuleVersion, &openWindow, &captureDeviceNames, &openSdlCapture};

}  // namespace

extern "C" __attribute__((visibility("default"))) const SdlModuleTable* korva_sdl_module() { return &kTable; }
