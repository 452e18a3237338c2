/*
 * Forwards three requests to a library loaded at run time, so that the program itself does not
 * link to it. Each request first gets the shared table from sdlModule(), whose first call does the
 * loading, and then calls through it. The outcome of that first call, good or bad, holds for the
 * whole run.
 */
#include "host/sdl_loader/sdl_loader.h"

#include <dlfcn.h>

#include "host/overlay/dl_overlay_manager.h"
#include "host/sdl/sdl_module.h"

namespace korva::host {
namespace {

// The module's table, loaded once and kept for the rest of the run (SDL's threads and the
// window live in it). Nothing, with the reason in `error`, when it cannot be used.
const SdlModuleTable* sdlModule(std::string& error) {
  static std::string failure;
  // A static's initializer runs once, even when several threads arrive together, so a failed load
  // is not tried again.
  static const SdlModuleTable* const table = []() -> const SdlModuleTable* {
    const std::string path = (executableFolder() / kSdlModuleFile).string();
    // RTLD_NOW resolves the functions at once: a missing one fails here with a reason, not later
    // in the middle of a call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      failure = why != nullptr ? why : "cannot load " + path;
      return nullptr;
    }
    using Entry = const SdlModuleTable* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kSdlModuleEntry));
    const SdlModuleTable* found = entry != nullptr ? entry() : nullptr;
    // A module without the entry point or without a table is refused with the same message as one
    // of another version.
    if (found == nullptr || found->version != kSdlModuleVersion) {
      failure = path + " was built for another version of KORVA";
      dlclose(handle);
      return nullptr;
    }
    return found;
  }();
  // Later calls get the stored reason too; on success `error` is left for the table's function to
  // fill.
  if (table == nullptr) error = failure;
  return table;
}

}  // namespace

std::unique_ptr<platform::HostPort> openWindowHost(std::string& error) {
  const SdlModuleTable* table = sdlModule(error);
  return table != nullptr ? table->openWindow(error) : nullptr;
}

std::optional<std::vector<std::string>> listCaptureDevices(std::string& error) {
  const SdlModuleTable* table = sdlModule(error);
  if (table == nullptr) return std::nullopt;
  return table->captureDeviceNames(error);
}

std::unique_ptr<CaptureDevice> openSoundCardCapture(const std::string& device, double rate, CaptureSink sink,
                                                    std::string& error) {
  const SdlModuleTable* table = sdlModule(error);
  return table != nullptr ? table->openCapture(device, rate, std::move(sink), error) : nullptr;
}

}  // namespace korva::host
