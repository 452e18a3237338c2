// The overlay module as the program uses it: found in KORVA.OVR at start-up, refused unless
// it was built from the program's own interface, and opened on the program's services.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "config/settings.h"
#include "overlay/overlay_interface.h"
#include "platform/dos/overlay_manager.h"

namespace korva::overlay {

inline constexpr std::string_view kOverlayFileName = "KORVA.OVR";

// Text for the table's records; it must outlive the call it is passed to.
inline OverlayText overlayText(std::string_view text) {
  return {text.data(), text.size()};
}

class Overlay {
 public:
  // Loads KORVA.OVR through the manager; nullptr when it cannot be found or loaded, exports
  // no table, was built for another interface or does not open.
  static std::unique_ptr<Overlay> load(platform::OverlayManager& manager, const ProgramServices& services);
  // The same checks on a table the program holds itself (the tests link the module's code).
  static std::unique_ptr<Overlay> open(const OverlayTable& table, const ProgramServices& services,
                                       std::unique_ptr<platform::OverlayModule> file = nullptr);
  // Only load and open make one: nobody else can make the key.
  class Key {
    friend class Overlay;
    Key() = default;
  };
  Overlay(Key, const OverlayTable& table, const ProgramServices& services,
          std::unique_ptr<platform::OverlayModule> file);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  void startUp() { table_.startUp(module_); }
  void shutDown() { table_.shutDown(module_); }
  void setUpAutoStart(std::uint16_t screenBackground) { table_.setUpAutoStart(module_, screenBackground); }
  // The driver's result, or nothing when the printer kind has no driver.
  std::optional<std::uint8_t> print(config::PrinterKind kind, const PrintRequest& request);
  void exportScreen(const ScreenExport& request) { table_.exportScreen(module_, &request); }
  void exportRegion(const RegionExport& request) { table_.exportRegion(module_, &request); }

 private:
  std::unique_ptr<platform::OverlayModule> file_;  // unloaded only after the module is closed
  const OverlayTable& table_;
  ProgramServices services_;  // the module keeps a pointer to these
  void* module_ = nullptr;
};

}  // namespace korva::overlay
