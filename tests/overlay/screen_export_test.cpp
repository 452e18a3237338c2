// The screen exports against what the monitor shows: each adapter's screen is drawn the way
// the viewer draws it, and the export must be the presenter's frame of that screen.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "display/palettes.h"
#include "display/renderers.h"
#include "display/video_layer.h"
#include "overlay/overlay_rig.h"
#include "overlay/services/picture_export.h"
#include "platform/video/presenter.h"
#include "support/png_reader.h"

namespace korva::test {
namespace {

struct ScreenExport : ::testing::Test {
  ScreenExport() {
    // Diagonal bands through every level, so that a wrong line, plane or colour shows.
    rig.fill([](int x, int y) { return ((x + 2 * y) / 24) % 16; });
  }
  // The export holds `frame`, and `frame` is the monitor's picture at the screen's own size
  // (the presenter doubles the lines of 200-line screens and the pixels of 320-wide ones).
  void expectExportShowsTheScreen(const platform::Frame& frame) {
    EXPECT_TRUE(pngFileHolds(rig.scratch.path() / "WX.PNG", frame));
    std::filesystem::remove(rig.scratch.path() / "WX.PNG");
    const platform::Frame shown = platform::presentScreen(rig.machine, false);
    ASSERT_EQ(shown.width % frame.width, 0);
    ASSERT_EQ(shown.height % frame.height, 0);
    const int sx = shown.width / frame.width;
    const int sy = shown.height / frame.height;
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) wrong += frame.at(x, y) != shown.at(x * sx, y * sy) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
  }
  OverlayRig rig;
};

TEST_F(ScreenExport, VgaWithItsColourTableShiftAndTopLine) {
  rig.machine.fitDisplayAdapter(platform::DisplayAdapter::Vga);
  display::setEgaVgaMode(rig.machine, 0x12);
  display::setVgaPalette(rig.machine, display::kVgaColor, 3);
  display::drawEgaVgaPicture(rig.machine, rig.image, 0, 799, 480);
  display::setDisplayStart(rig.machine, 0, 250);
  rig.services.exportVgaScreen("WX.FAX", 250, display::kVgaColor, 3);
  expectExportShowsTheScreen(
      overlay::planarFrame(rig.machine, 250, 480, overlay::vgaScreenColours(display::kVgaColor, 3)));
}

TEST_F(ScreenExport, EgaAt350LinesWithItsPaletteAndShift) {
  rig.machine.fitDisplayAdapter(platform::DisplayAdapter::Ega);
  rig.configuration.displayLines = 350;
  display::setEgaVgaMode(rig.machine, 0x10);
  display::setEgaPalette(rig.machine, display::kEgaColor350, -2);
  display::drawEgaVgaPicture(rig.machine, rig.image, 0, 799, 350);
  display::setDisplayStart(rig.machine, 0, 400);
  rig.services.exportEgaScreen("WX.FAX", 400, display::kEgaColor350, -2);
  expectExportShowsTheScreen(
      overlay::planarFrame(rig.machine, 400, 350, overlay::egaScreenColours(display::kEgaColor350, -2)));
}

TEST_F(ScreenExport, CgaTwoAndFourColoursAndHercules) {
  const display::RenderOptions options;
  rig.machine.fitDisplayAdapter(platform::DisplayAdapter::Cga);
  display::setCgaTwoColourMode(rig.machine);
  display::drawCgaDither(rig.machine, rig.image, display::kCgaFullScreen, options);
  rig.services.exportCgaTwoColourScreen("WX.FAX");
  expectExportShowsTheScreen(overlay::cgaTwoColourFrame(rig.machine));

  for (int palette = 0; palette < 3; ++palette) {
    display::setCgaFourColourMode(rig.machine);
    display::selectCgaPalette(rig.machine, palette);
    display::drawCgaColour(rig.machine, rig.image, display::kCgaFullScreen, options, palette);
    rig.services.exportCgaFourColourScreen("WX.FAX");
    SCOPED_TRACE(palette);
    expectExportShowsTheScreen(overlay::cgaFourColourFrame(rig.machine));
  }

  rig.machine.fitDisplayAdapter(platform::DisplayAdapter::Hercules);
  display::setHerculesGraphics(rig.machine);
  display::drawHerculesDither(rig.machine, rig.image, display::kHerculesFullScreen, options);
  rig.services.exportHerculesScreen("WX.FAX");
  expectExportShowsTheScreen(overlay::herculesFrame(rig.machine));
}

// Looks at the screen while the program waits for the key that ends a message, then presses it.
class KeyAfterLooking : public platform::HostPort {
 public:
  std::optional<std::uint64_t> serviceKeyboard(platform::Machine& machine, bool) override {
    if (!armed) return std::nullopt;
    armed = false;
    seen = platform::presentScreen(machine, false);
    machine.keyboard().pushKeystroke({' ', 0x39});
    return std::nullopt;
  }
  void timeAdvanced(platform::Machine&) override {}
  void bell(platform::Machine&) override { ++bells; }
  bool armed = false;  // the renderers look for keys too: only the message's wait is answered
  platform::Frame seen;
  int bells = 0;
};

TEST_F(ScreenExport, AFailureOverAPictureIsDrawnOnRow24AndTakenAwayAgain) {
  const struct {
    const char* what;
    std::function<void(OverlayRig&)> draw;
    std::function<void(OverlayRig&)> exportScreen;
    int messageTop;  // first screen line of text row 24
    int lineRepeat;  // lines the presenter shows each screen line in
  } cases[] = {
      {"VGA",
       [](OverlayRig& r) {
         r.machine.fitDisplayAdapter(platform::DisplayAdapter::Vga);
         display::setEgaVgaMode(r.machine, 0x12);
         display::setVgaPalette(r.machine, display::kVgaMono, 0);
         display::drawEgaVgaPicture(r.machine, r.image, 0, 799, 480);
         display::setDisplayStart(r.machine, 0, 100);
       },
       [](OverlayRig& r) { r.services.exportVgaScreen("NOFOLDER\\WX.FAX", 100, display::kVgaMono, 0); }, 24 * 19, 1},
      {"CGA",
       [](OverlayRig& r) {
         r.machine.fitDisplayAdapter(platform::DisplayAdapter::Cga);
         display::setCgaTwoColourMode(r.machine);
         display::drawCgaDither(r.machine, r.image, display::kCgaFullScreen, {});
       },
       [](OverlayRig& r) { r.services.exportCgaTwoColourScreen("NOFOLDER\\WX.FAX"); }, 24 * 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OverlayRig r;
    r.fill([](int x, int y) { return ((x + 2 * y) / 24) % 16; });
    KeyAfterLooking host;
    r.machine.attachHost(host);
    c.draw(r);
    std::uint8_t bitMask = 0;
    const auto readBitMask = [&] {
      r.machine.out(0x3CE, 0x08);
      bitMask = r.machine.in(0x3CF);
    };
    readBitMask();
    const std::uint8_t bitMaskBefore = bitMask;
    const platform::Frame before = platform::presentScreen(r.machine, false);
    host.armed = true;
    c.exportScreen(r);
    EXPECT_EQ(host.bells, 1);
    ASSERT_EQ(host.seen.width, before.width);
    int changedInRow = 0;
    int changedElsewhere = 0;
    for (int y = 0; y < before.height; ++y) {
      const bool inRow = y / c.lineRepeat >= c.messageTop && y / c.lineRepeat < c.messageTop + 8;
      for (int x = 0; x < before.width; ++x) {
        const bool changed = host.seen.at(x, y) != before.at(x, y);
        (inRow && x >= 32 && x < 32 + 8 * 60 ? changedInRow : changedElsewhere) += changed ? 1 : 0;
      }
    }
    EXPECT_GT(changedInRow, 500);
    EXPECT_EQ(changedElsewhere, 0);
    const platform::Frame after = platform::presentScreen(r.machine, false);
    EXPECT_TRUE(after.pixels == before.pixels);
    readBitMask();
    EXPECT_EQ(bitMask, bitMaskBefore);
  }
}

}  // namespace
}  // namespace korva::test
