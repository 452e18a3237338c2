// The overlay manager: opens the program's overlay file and finds its entry points. The
// host decides where the file is looked for and how its code is loaded.
#pragma once
#include <memory>
#include <string_view>

namespace korva::platform {

class OverlayModule {
 public:
  virtual ~OverlayModule() = default;
  // The address of an exported entry point, or nullptr.
  virtual void* entryPoint(const char* name) = 0;
  // The program will not use the module: the host tells its user why, where they can read it.
  virtual void refuse(std::string_view why) = 0;
};

class OverlayManager {
 public:
  virtual ~OverlayManager() = default;
  // Opens the overlay file of that DOS name; nullptr when it cannot be found or loaded.
  virtual std::unique_ptr<OverlayModule> open(std::string_view name) = 0;
};

}  // namespace korva::platform
