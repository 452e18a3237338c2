// The overlaid services as the module provides them, on the services the program handed it.
#pragma once
#include <cstdint>

#include "overlay/overlay_interface.h"

namespace korva::overlay {

class ModuleServices {
 public:
  explicit ModuleServices(ProgramServices& program) : program_(program) {}

  void startUp();
  void shutDown();
  void setUpAutoStart(std::uint16_t screenBackground);
  std::uint16_t print(std::uint8_t printerKind, const PrintRequest& request);
  void exportScreen(const ScreenExport& request);
  void exportRegion(const RegionExport& request);

 private:
  ProgramServices& program_;
};

}  // namespace korva::overlay
