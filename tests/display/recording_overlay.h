// An overlay module for the viewers' tests: it records what a viewer hands the printer
// drivers and the export services, as the table's records carry it.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "overlay/interface_id.h"
#include "overlay/overlay.h"

namespace korva::display {

struct RecordingModule {
  std::uint8_t printResult = 0;
  std::vector<std::string> calls;
  // The region exports' four values and flag, and the display lines the program had at
  // each call; the screen export also runs `atScreenExport`, to look at the screen then.
  std::vector<std::array<int, 5>> regions;
  std::vector<int> displayLines;
  std::function<void()> atScreenExport;
  overlay::ProgramServices* services = nullptr;

  static std::string text(overlay::OverlayText t) { return {t.data, t.size}; }
  void noteDisplayLines() { displayLines.push_back(services->configuration.displayLines); }
  static RecordingModule& of(void* module) { return *static_cast<RecordingModule*>(module); }

  // Opened over the program's services, it hands out the module `next` points to.
  static inline RecordingModule* next = nullptr;
  static constexpr overlay::OverlayTable kTable{
      overlay::kInterfaceId,
      [](overlay::ProgramServices* services) -> void* {
        next->services = services;
        return next;
      },
      [](void*) {},
      [](void*) {},
      [](void*) {},
      [](void*, std::uint16_t) {},
      [](void* module, std::uint8_t kind, const overlay::PrintRequest* r) -> std::uint16_t {
        // The driver's high-density flag follows from the kind (EPSON 240 DPI, HP Laser 300 DPI).
        const auto printer = static_cast<config::PrinterKind>(kind);
        const bool highDensity = printer == config::PrinterKind::Epson240 || printer == config::PrinterKind::HpLaser300;
        of(module).noteDisplayLines();
        of(module).calls.push_back("print " + std::to_string(kind) + " " + std::to_string(highDensity) + " " +
                                   std::to_string(r->left) + " " + std::to_string(r->top) + " " +
                                   std::to_string(r->extent1) + " " + std::to_string(r->extent2) + " '" +
                                   text(r->comment) + "' " + std::to_string(r->chart));
        return of(module).printResult;
      },
      [](void* module, const overlay::ScreenExport* r) {
        of(module).noteDisplayLines();
        if (of(module).atScreenExport) of(module).atScreenExport();
        const std::string name = text(r->fileName);
        std::string call;
        switch (r->screen) {
          case overlay::kCgaTwoColourScreen: call = "cga " + name + " 1"; break;
          case overlay::kCgaFourColourScreen: call = "cga " + name + " 0"; break;
          case overlay::kHerculesScreen: call = "hercules " + name; break;
          default:
            call = std::string(r->screen == overlay::kEgaScreen ? "ega " : "vga ") + name + " " +
                   std::to_string(r->topLine) + " " + std::to_string(r->palette[15]) + " " +
                   std::to_string(r->brightnessShift);
        }
        of(module).calls.push_back(call);
      },
      [](void* module, const overlay::RegionExport* r) {
        of(module).noteDisplayLines();
        of(module).regions.push_back({r->left, r->top, r->width, r->height, r->framed});
        of(module).calls.push_back("region " + text(r->fileName) + " " + std::to_string(r->width) + " " +
                                   std::to_string(r->palette[15]));
      },
  };
};

}  // namespace korva::display
