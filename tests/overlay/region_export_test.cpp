// The region export and the export names: PNG files of the picture in a VGA colour table.
#include <gtest/gtest.h>

#include "overlay/overlay_rig.h"
#include "overlay/services/picture_export.h"
#include "platform/video/presenter.h"
#include "support/png_reader.h"

namespace korva::test {
namespace {

// A colour table with a different colour for every level: blue rises, green falls, red steps.
config::VgaPalette testPalette() {
  config::VgaPalette table{};
  for (std::size_t j = 0; j < 16; ++j) {
    table[j] = static_cast<std::uint8_t>(j * 4);
    table[16 + j] = static_cast<std::uint8_t>(63 - j * 4);
    table[32 + j] = static_cast<std::uint8_t>((j % 4) * 21);
  }
  return table;
}

// What the export must hold: the picture's pixels of the rectangle in the table's colours,
// each 6-bit DAC value widened to 8 bits as the DAC does (its top bits repeated below).
platform::Frame expectedFrame(const files::MemoryImage& image, int left, int top, int width, int height,
                              const config::VgaPalette& table) {
  platform::Frame frame(width, height);
  const auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>(v << 2 | v >> 4); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t level = image.pixel(left + x, top + y);
      frame.at(x, y) = eight(table[32 + level]) << 16 | eight(table[16 + level]) << 8 | eight(table[level]);
    }
  }
  return frame;
}

struct RegionExport : ::testing::Test {
  RegionExport() {
    rig.fill([](int x, int y) { return (x / 8 + y / 5) % 16; });
  }
  std::filesystem::path file(const char* name) const { return rig.scratch.path() / name; }
  OverlayRig rig;
};

TEST_F(RegionExport, TheViewersCallWritesTheWholePictureDownToItsLastLine) {
  rig.lineCount = 499;
  const config::VgaPalette table = testPalette();
  rig.services.exportRegion("WX.FAX", 0, 0, 256, 256, 0, table);
  EXPECT_TRUE(pngFileHolds(file("WX.PNG"), expectedFrame(rig.image, 0, 0, 640, 500, table)));
}

TEST_F(RegionExport, TheZoomsFrameIsReadInItsUnits) {
  // Width 64/256 of 640 pixels and height 32/256 of 480 lines: 160 x 60 from (100, 200).
  const config::VgaPalette table = testPalette();
  rig.services.exportRegion("WX.FAX", 100, 200, 64, 32, 1, table);
  EXPECT_TRUE(pngFileHolds(file("WX.PNG"), expectedFrame(rig.image, 100, 200, 160, 60, table)));
  // A frame reaching past the picture is cut at its edges.
  rig.services.exportRegion("WX.FAX", 600, 780, 64, 32, 1, table);
  EXPECT_TRUE(pngFileHolds(file("WX01.PNG"), expectedFrame(rig.image, 600, 780, 40, 20, table)));
}

TEST(ExportNames, NamedAfterThePictureAndNeverReplacingAFile) {
  OverlayRig rig;
  std::filesystem::create_directory(rig.scratch.path() / "PICS");
  writeFileBytes(rig.scratch.path() / "wx.png", {1, 2, 3});
  writeFileBytes(rig.scratch.path() / "LONGNAME.PNG", {4});
  for (int n = 1; n <= 99; ++n) {
    writeFileBytes(rig.scratch.path() / ("FULL" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".PNG"), {});
  }
  writeFileBytes(rig.scratch.path() / "FULL.PNG", {});
  const struct {
    const char* picture;
    std::optional<std::string> expected;
  } cases[] = {
      {"", "KORVA.PNG"},
      {"C:\\PICS\\WX0001.FAX", "C:\\PICS\\WX0001.PNG"},
      {"WX.FAX", "WX01.PNG"},  // wx.png is there, whatever its case
      {"LONGNAME.FAX", "LONGNA01.PNG"},
      {"FULL.FAX", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::exportFileName(rig.dos, c.picture), c.expected) << c.picture;
  EXPECT_EQ(readFileBytes(rig.scratch.path() / "wx.png"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ExportFailure, IsReportedOnRow24AndWaitsForAKey) {
  OverlayRig rig;
  rig.machine.keyboard().pushKeystroke({' ', 0x39});
  rig.services.exportRegion("NOFOLDER\\WX.FAX", 0, 0, 256, 256, 0, testPalette());
  EXPECT_TRUE(rig.machine.keyboard().empty());
  const std::string screen = platform::textSnapshot(rig.machine);
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1) {
    rows.push_back(screen.substr(start, end - start));
  }
  ASSERT_GE(rows.size(), 24u);
  EXPECT_EQ(rows[23], "    Cannot write NOFOLDER\\WX.PNG. Press any key to continue.");
  EXPECT_FALSE(std::filesystem::exists(rig.scratch.path() / "NOFOLDER"));
}

}  // namespace
}  // namespace korva::test
