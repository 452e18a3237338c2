// The one exported entry point of the loadable module KORVA.OVR: its table.
#include <memory>

#include "overlay/interface_id.h"
#include "overlay/services/module_services.h"

namespace korva::overlay {
namespace {

ModuleServices& servicesOf(void* module) {
  return *static_cast<ModuleServices*>(module);
}

constexpr OverlayTable kTable{
    kInterfaceId,
    [](ProgramServices* program) -> void* {
      return program == nullptr ? nullptr : std::make_unique<ModuleServices>(*program).release();
    },
    [](void* module) { std::unique_ptr<ModuleServices> owned(&servicesOf(module)); },
    [](void* module) { servicesOf(module).startUp(); },
    [](void* module) { servicesOf(module).shutDown(); },
    [](void* module, std::uint16_t screenBackground) { servicesOf(module).setUpAutoStart(screenBackground); },
    [](void* module, std::uint8_t printerKind, const PrintRequest* request) {
      return servicesOf(module).print(printerKind, *request);
    },
    [](void* module, const ScreenExport* request) { servicesOf(module).exportScreen(*request); },
    [](void* module, const RegionExport* request) { servicesOf(module).exportRegion(*request); },
};

}  // namespace
}  // namespace korva::overlay

extern "C" __attribute__((visibility("default"))) const korva::overlay::OverlayTable* korva_overlay_table() {
  return &korva::overlay::kTable;
}
