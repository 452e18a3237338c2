// The zoom viewer through the real program: a received picture zoomed on VGA and CGA, the
// snapshots of the zoomed and the turned view against the picture as it was written to
// disk, F2 printing the framed region and Ctrl-F2 exporting it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "overlay/printer_decoder.h"
#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test::zoom_scenario {
namespace {

constexpr int kWidth = 640;
constexpr int kRows = 800;
constexpr std::size_t kDisplayTypeAt = 0;
constexpr std::size_t kAdapterAt = 1;

// Black and white blocks of several sizes over a gray ramp, so that a sample one pixel or
// line off shows in most places.
std::uint8_t sourceGray(int x, int y) {
  if (((x / 5) + (y / 3)) % 2 == 0 && (x / 80) % 2 == 0) return 0;
  if (((x / 11) + (y / 7)) % 2 == 0) return 255;
  return static_cast<std::uint8_t>((x * 255) / kWidth);
}

// The folder with the adapter set, and a broadcast of the source picture at the receiver's
// default 120 LPM and IOC 576 that starts at once.
void prepareFolder(KorvaFolder& folder, std::uint8_t adapter, std::uint8_t displayType) {
  EXPECT_EQ(folder.run("").exitCode, 3);  // writes the default settings
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  settings[kDisplayTypeAt] = displayType;
  settings[kAdapterAt] = adapter;
  writeFileBytes(folder.path() / "KORVA.DAT", settings);
  {
    std::ofstream out(folder.path() / "source.pgm", std::ios::binary);
    out << "P5\n" << kWidth << " " << kRows << "\n255\n";
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) out.put(static_cast<char>(sourceGray(x, y)));
    }
  }
  std::ostringstream encode;
  encode << "'" << KORVA_BIN_DIR << "/korva-encode' --lpm 120 --ioc 576 --rate 8000 --start 0 --phasing-lines 0 '"
         << (folder.path() / "source.pgm").string() << "' '" << (folder.path() / "broadcast.wav").string() << "'";
  EXPECT_EQ(std::system(encode.str().c_str()), 0) << encode.str();
}

// Receives the broadcast, writes it as PIC.FAX, then runs `keys` and quits.
KorvaRun receiveAndRun(KorvaFolder& folder, const std::string& keys) {
  return folder.run("KEY C\nWAIT 1000000\nKEY Esc\nKEY W\nTYPE PIC\nKEY Enter\n" + keys + "KEY Q\n",
                    {"--com1", "file:broadcast.wav"});
}

// The zoom's frame after one Right: (164, 50, 320, h), and its sampling as the renderers
// step it: upright, screen (c, r) shows (x0 + c sx / 256, y0 + r sy / 256); turned, the row
// k from the bottom shows column x0 + k sx / 256 and its column c line y0 + c sy / 256.
struct Sampling {
  int x0, y0, sx, sy;
};
std::pair<int, int> sampled(const Sampling& s, bool turned, int rows, int r, int c) {
  if (!turned) return {s.x0 + c * s.sx / 256, s.y0 + r * s.sy / 256};
  return {s.x0 + (rows - 1 - r) * s.sx / 256, s.y0 + c * s.sy / 256};
}

// Every pixel of the snapshot against the level of the picture pixel it samples: one colour
// for each level, and no colour for two levels. `lineRepeat` is the snapshot's lines per
// screen line.
void expectSampledView(const std::filesystem::path& png, const FaxPicture& picture, const Sampling& s, bool turned,
                       int rows, int lineRepeat, const std::function<int(int)>& classOf) {
  const DecodedPng shot = readPngFile(png);
  ASSERT_TRUE(shot.ok()) << png << ": " << shot.error;
  ASSERT_EQ(shot.frame.width, kWidth);
  ASSERT_EQ(shot.frame.height, rows * lineRepeat);
  std::map<int, std::uint32_t> colourOf;
  std::map<std::uint32_t, int> classOfColour;
  int wrong = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const auto [x, y] = sampled(s, turned, rows, r, c);
      const int cls = classOf(picture.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
      const std::uint32_t colour = shot.frame.at(c, r * lineRepeat);
      const auto [known, fresh] = colourOf.emplace(cls, colour);
      const auto [owner, freshColour] = classOfColour.emplace(colour, cls);
      if ((known->second != colour || owner->second != cls) && ++wrong <= 3) {
        ADD_FAILURE() << png.filename() << " row " << r << " column " << c << " for picture pixel (" << x << ", " << y
                      << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << png.filename();
  EXPECT_GE(colourOf.size(), 2u) << png.filename();
}

TEST(ZoomScenario, VgaZoomedAndTurnedViewsSampleTheReceivedPicture) {
  KorvaFolder folder;
  prepareFolder(folder, 3, 3);
  const KorvaRun run = receiveAndRun(
      folder, "KEY Z\nSNAP overview\nKEY Right\nKEY Enter\nSNAP zoomed\nKEY F9\nSNAP turned\nKEY Esc\nSNAP menu\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const FaxPicture picture = readFaxPicture(folder.path() / "PIC.FAX");
  ASSERT_EQ(picture.lineCount, 799);
  // Frame (164, 50, 320, 240) of 480 lines: zoomed sx 128, sy 213, y0 83; turned sx 170, sy 160.
  const auto level = [](int l) { return l; };
  expectSampledView(folder.path() / "zoomed.png", picture, {164, 83, 128, 213}, false, 480, 1, level);
  expectSampledView(folder.path() / "turned.png", picture, {164, 83, 170, 160}, true, 480, 1, level);
  EXPECT_NE(folder.row("menu", 1).find("KORVA"), std::string::npos);  // back in text mode
}

TEST(ZoomScenario, CgaChartZoomPrintsAndExportsTheFramedRegion) {
  KorvaFolder folder;
  prepareFolder(folder, 0, 1);
  // D: Chart. The frame after Right: (164, 50, 320, 100) of 200 lines.
  const KorvaRun run = receiveAndRun(folder,
                                     "KEY D\nKEY Z\nKEY Right\nKEY Enter\nSNAP zoomed\nKEY F9\nSNAP turned\nKEY F2\n"
                                     "KEY Ctrl+F2\nKEY Esc\nSNAP menu\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const FaxPicture picture = readFaxPicture(folder.path() / "PIC.FAX");
  ASSERT_EQ(picture.lineCount, 799);
  // The threshold: white above level 12. The snapshot doubles the 200 lines.
  const auto white = [](int l) { return l > 12 ? 1 : 0; };
  expectSampledView(folder.path() / "zoomed.png", picture, {164, 200, 128, 512}, false, 200, 2, white);
  expectSampledView(folder.path() / "turned.png", picture, {164, 200, 409, 160}, true, 200, 2, white);
  EXPECT_NE(folder.row("menu", 1).find("KORVA"), std::string::npos);

  // F2: columns 164..483 and lines 200..599 on the EPSON 120 DPI, charts black below level 8.
  const auto job = readFileBytes(folder.path() / "LPT2-0001.PRN");
  const PrintedPage page = decodeEscp(job, 216, 3);
  ASSERT_GT(page.width, 0);
  constexpr int kLeft = 164, kTop = 200, kFrameWidth = 320, kFrameLines = 400;
  int compared = 0;
  int wrong = 0;
  for (int y = 1; y < kFrameLines - 1; ++y) {
    for (int x = 1; x < kFrameWidth - 1; ++x) {
      // Only pixels inside an area of one kind, where the dots' rounding cannot matter.
      const auto black = [&](int dx, int dy) {
        return picture.rows[static_cast<std::size_t>(kTop + y + dy)][static_cast<std::size_t>(kLeft + x + dx)] < 8;
      };
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) uniform = uniform && black(dx, dy) == black(0, 0);
      }
      if (!uniform) continue;
      ++compared;
      const int dotX = (2 * x + 1) * page.width / (2 * kFrameWidth);
      const int dotY = (2 * y + 1) * page.height / (2 * kFrameLines);
      if (page.black(dotX, dotY) != black(0, 0) && ++wrong <= 3) {
        ADD_FAILURE() << "printed pixel (" << kLeft + x << ", " << kTop + y << ")";
      }
    }
  }
  EXPECT_GT(compared, 20000);
  EXPECT_EQ(wrong, 0);

  // Ctrl-F2: the region in the Chart colours, 320 pixels by the 399 lines that 213/256 of
  // 480 come to, from (164, 200).
  const DecodedPng region = readPngFile(folder.path() / "PIC.PNG");
  ASSERT_TRUE(region.ok()) << region.error;
  ASSERT_EQ(region.frame.width, kFrameWidth);
  ASSERT_EQ(region.frame.height, 399);
  int regionWrong = 0;
  for (int y = 0; y < region.frame.height; ++y) {
    for (int x = 0; x < region.frame.width; ++x) {
      const bool light = (region.frame.at(x, y) & 0xFF) > 0x80;
      if (light != (picture.rows[static_cast<std::size_t>(kTop + y)][static_cast<std::size_t>(kLeft + x)] > 12)) {
        ++regionWrong;
      }
    }
  }
  EXPECT_EQ(regionWrong, 0);
}

}  // namespace
}  // namespace korva::test::zoom_scenario
