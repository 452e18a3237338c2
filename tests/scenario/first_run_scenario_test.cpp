// The run command's first run (scripts/first-run.sh), without a window: KORVA sets itself up
// with a VGA card and display on its own configuration screen, so that the first chart it
// receives shows 16 grays; a KORVA.DAT that exists is left byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test::first_run_scenario {
namespace {

int runFirstRun(const KorvaFolder& folder) {
  const std::string command = "cd '" + folder.path().string() + "' && '" + KORVA_SCRIPTS_DIR + "/first-run.sh' ./korva";
  return std::system(command.c_str());
}

// A wedge of 16 gray steps across the line, 40 lines long.
void writeWedge(const std::filesystem::path& path) {
  constexpr int kWidth = 640;
  constexpr int kRows = 40;
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << kWidth << " " << kRows << "\n255\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) out.put(static_cast<char>(x / 40 * 17));
  }
}

TEST(FirstRun, SetsAVgaCardOnTheConfigurationScreenAndTheFirstChartIsInGrays) {
  KorvaFolder folder;
  ASSERT_EQ(runFirstRun(folder), 0);
  const KorvaRun settings = folder.run("KEY H\nSNAP settings\nKEY Q\nKEY N\nKEY Q\n");
  ASSERT_EQ(settings.exitCode, 0) << settings.output;
  EXPECT_EQ(folder.row("settings", 11), std::string(24, ' ') + "Graphic Card Type      [VGA]");
  EXPECT_EQ(folder.row("settings", 12), std::string(24, ' ') + "Video Display Type     [VGA]");

  writeWedge(folder.path() / "wedge.pgm");
  const std::string encode = std::string("'") + KORVA_BIN_DIR + "/korva-encode' --start 0 --phasing-lines 0 '" +
                             (folder.path() / "wedge.pgm").string() + "' '" +
                             (folder.path() / "wedge.wav").string() + "'";
  ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
  const KorvaRun capture = folder.run("KEY C\nWAIT 15000\nSNAP capture\nKEY Esc\nKEY Q\nKEY Y\n",
                                      {"--com1", "file:wedge.wav"});
  EXPECT_EQ(capture.exitCode, 0) << capture.output;
  EXPECT_EQ(folder.snapshot("capture"), "graphics mode 12h 640x480x16\n");
  const DecodedPng shot = readPngFile(folder.path() / "capture.png");
  ASSERT_TRUE(shot.ok()) << shot.error;
  std::set<std::uint32_t> grays;
  for (int x = 0; x < shot.frame.width; ++x) grays.insert(shot.frame.at(x, 5));
  EXPECT_GE(grays.size(), 10u);  // a CGA screen has 2
  for (const std::uint32_t colour : grays) {
    EXPECT_EQ(colour >> 16, colour & 0xFF) << std::hex << colour;  // red, green and blue alike
  }
}

TEST(FirstRun, LeavesAnExistingSettingsFileAsItIs) {
  KorvaFolder folder;
  // A user's own settings: a Hercules card, made permanent.
  ASSERT_EQ(folder.run("KEY H\nKEY G\nKEY Q\nKEY Y\nKEY Q\n").exitCode, 0);
  const auto path = folder.path() / "KORVA.DAT";
  const auto before = readFileBytes(path);
  const auto written = std::filesystem::last_write_time(path);
  ASSERT_EQ(runFirstRun(folder), 0);
  EXPECT_EQ(readFileBytes(path), before);
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

}  // namespace
}  // namespace korva::test::first_run_scenario
