#include "overlay/overlay.h"

#include "overlay/interface_id.h"
#include "platform/dos/overlay_manager.h"

namespace korva::overlay {

std::unique_ptr<Overlay> Overlay::load(platform::OverlayManager& manager, const ProgramServices& services) {
  std::unique_ptr<platform::OverlayModule> file = manager.open(kOverlayFileName);
  if (file == nullptr) return nullptr;
  const auto tableOf = reinterpret_cast<OverlayTableFunction>(file->entryPoint(kOverlayTableSymbol));
  const OverlayTable* table = tableOf != nullptr ? tableOf() : nullptr;
  if (table == nullptr) {
    file->refuse("it has no table of entry points");
    return nullptr;
  }
  if (table->interfaceId != kInterfaceId) {
    file->refuse("it was built for another version of KORVA");
    return nullptr;
  }
  return open(*table, services, std::move(file));
}

std::unique_ptr<Overlay> Overlay::open(const OverlayTable& table, const ProgramServices& services,
                                       std::unique_ptr<platform::OverlayModule> file) {
  // A module built from other headers would run its code on objects laid out differently.
  if (table.interfaceId != kInterfaceId) return nullptr;
  auto overlay = std::make_unique<Overlay>(Key{}, table, services, std::move(file));
  overlay->module_ = table.open(&overlay->services_);
  if (overlay->module_ == nullptr) return nullptr;
  return overlay;
}

Overlay::Overlay(Key, const OverlayTable& table, const ProgramServices& services,
                 std::unique_ptr<platform::OverlayModule> file)
    : file_(std::move(file)), table_(table), services_(services) {}

Overlay::~Overlay() {
  if (module_ != nullptr) table_.close(module_);
}

std::optional<std::uint8_t> Overlay::print(config::PrinterKind kind, const PrintRequest& request) {
  const std::uint16_t result = table_.print(module_, static_cast<std::uint8_t>(kind), &request);
  if (result == kNoDriver) return std::nullopt;
  return static_cast<std::uint8_t>(result);
}

}  // namespace korva::overlay
