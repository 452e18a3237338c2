// The overlay module's services on an emulated PC without a host, with a recording printer
// on LPT2 and drive C: in a scratch folder.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "overlay/overlay.h"
#include "platform/pc/parallel_port.h"
#include "support/program_rig.h"

extern "C" const korva::overlay::OverlayTable* korva_overlay_table();

namespace korva::test {

// A printer that keeps every job; it can refuse to start, stop taking bytes or fail at the end.
class RecordingPrinter : public platform::Printer {
 public:
  bool startJob() override {
    if (refuseStart) return false;
    jobs.emplace_back();
    return true;
  }
  bool takeByte(std::uint8_t value) override {
    if (takeLimit && jobs.back().size() >= *takeLimit) return false;
    jobs.back().push_back(value);
    return true;
  }
  bool endJob() override {
    ++endedJobs;
    return !failEnd;
  }

  bool refuseStart = false;
  bool failEnd = false;
  std::optional<std::size_t> takeLimit;
  std::vector<std::vector<std::uint8_t>> jobs;
  int endedJobs = 0;
};

// The module's services as the program's callers use them, each call turned into the
// table's record.
struct OverlayCalls {
  struct Print {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t extent1 = 640;
    std::uint16_t extent2 = 800;
    std::string_view comment;
    bool chart = false;
  };

  void startUp() { overlay->startUp(); }
  void shutDown() { overlay->shutDown(); }
  void setUpAutoStart(std::uint16_t screenBackground) { overlay->setUpAutoStart(screenBackground); }
  std::optional<std::uint8_t> print(config::PrinterKind kind, const Print& p) {
    return overlay->print(kind, {p.left, p.top, p.extent1, p.extent2, overlay::overlayText(p.comment), p.chart});
  }
  void exportRegion(std::string_view name, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                    std::uint16_t height, std::uint8_t framed, const config::VgaPalette& palette) {
    overlay->exportRegion({overlay::overlayText(name), left, top, width, height, framed, palette.data()});
  }
  void exportCgaTwoColourScreen(std::string_view name) { exportScreen(overlay::kCgaTwoColourScreen, name); }
  void exportCgaFourColourScreen(std::string_view name) { exportScreen(overlay::kCgaFourColourScreen, name); }
  void exportHerculesScreen(std::string_view name) { exportScreen(overlay::kHerculesScreen, name); }
  void exportEgaScreen(std::string_view name, std::uint16_t top, const config::EgaPalette& palette,
                       std::int16_t shift) {
    exportScreen(overlay::kEgaScreen, name, top, palette, shift);
  }
  void exportVgaScreen(std::string_view name, std::uint16_t top, const config::VgaPalette& palette,
                       std::int16_t shift) {
    exportScreen(overlay::kVgaScreen, name, top, palette, shift);
  }
  void exportScreen(std::uint8_t screen, std::string_view name, std::uint16_t top = 0,
                    std::span<const std::uint8_t> palette = {}, std::int16_t shift = 0) {
    overlay->exportScreen({screen, overlay::overlayText(name), top, palette.data(), palette.size(), shift});
  }

  std::unique_ptr<overlay::Overlay> overlay;
};

// The module's own table, linked into the test, opened on the program's services as the
// program opens the loaded one.
struct OverlayRig : ProgramRig {
  OverlayRig() {
    platform::installParallelPort(machine, 1, port);
    picture.header.lineCount = 799;
  }

  RecordingPrinter printer;
  platform::ParallelPort port{platform::kParallelPortBases[1], &printer};
  std::uint16_t& lineCount = picture.header.lineCount;
  OverlayCalls services{
      overlay::Overlay::open(*korva_overlay_table(), {screen, dos, configuration, autoStart, picture})};

  void fill(auto levelAt) {
    for (int y = 0; y < files::kImageLines; ++y) {
      for (int x = 0; x < files::kImageWidth; ++x) image.setPixel(x, y, static_cast<std::uint8_t>(levelAt(x, y)));
    }
  }
};

}  // namespace korva::test
