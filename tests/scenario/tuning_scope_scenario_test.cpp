// The tuning oscilloscope through the real program: COM1 hears a broadcast whose lines are a
// white, a mid-gray and a black third at tones of our choosing; the snapshots show the trace
// on the rows of those tones and the level lines on the rows of the levels; A sets the levels
// from the sweep, and a capture after the scope maps the tones with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test::tuning_scope_scenario {
namespace {

constexpr int kWidth = 640;
constexpr int kRows = 60;

// The three tones (the encoder's white 2000 Hz, its black 1400 Hz and the mid gray between
// them) as scope rows: period in timer counts shifted right by 4.
constexpr int kWhiteToneRow = 74;   // 1193 counts
constexpr int kGrayToneRow = 87;    // 1701 Hz, 1403 counts
constexpr int kBlackToneRow = 106;  // 1704 counts

std::uint8_t sourceGray(int x) {
  return x < 200 ? 255 : x < 400 ? 128 : 0;
}

void writeSourcePicture(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << kWidth << " " << kRows << "\n255\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) out.put(static_cast<char>(sourceGray(x)));
  }
}

// A snapshot of the 640 x 200 scope, every screen row shown twice.
struct ScopeShot {
  platform::Frame frame;
  bool pixel(int x, int row) const { return frame.at(x, 2 * row) != 0; }
  bool rowSolid(int row) const {
    for (int x = 0; x < kWidth; ++x) {
      if (!pixel(x, row)) return false;
    }
    return true;
  }
  std::vector<int> solidRows() const {
    std::vector<int> rows;
    for (int row = 8; row < 200; ++row) {
      if (rowSolid(row)) rows.push_back(row);
    }
    return rows;
  }
  // Columns 0..lastColumn whose trace passes through `row` or a row next to it.
  int columnsNear(int row, int lastColumn) const {
    int count = 0;
    for (int x = 0; x <= lastColumn; ++x) {
      if (pixel(x, row - 1) || pixel(x, row) || pixel(x, row + 1)) ++count;
    }
    return count;
  }
};

ScopeShot readShot(const std::filesystem::path& path) {
  DecodedPng png = readPngFile(path);
  EXPECT_TRUE(png.ok()) << png.error;
  EXPECT_EQ(png.frame.width, 640);
  EXPECT_EQ(png.frame.height, 400);
  return {png.frame};
}

int countLevel(const std::vector<int>& row, int low, int high) {
  return static_cast<int>(std::count_if(row.begin(), row.end(), [&](int v) { return v >= low && v <= high; }));
}

TEST(TuningScopeScenario, TheTraceShowsTheTonesSentAndASetsTheLevelsTheNextCaptureUses) {
  KorvaFolder folder;
  writeSourcePicture(folder.path() / "source.pgm");
  std::ostringstream encode;
  encode << "'" << KORVA_BIN_DIR << "/korva-encode' --white 2000 --black 1400 --start 0 --phasing-lines 0 '"
         << (folder.path() / "source.pgm").string() << "' '" << (folder.path() / "broadcast.wav").string() << "'";
  ASSERT_EQ(std::system(encode.str().c_str()), 0) << encode.str();

  // The scope's keys are looked at every 64 columns, so a snapshot falls at one of those:
  // 4 s is two sweeps and two thirds of the third. The waits after A and Esc let the sweep
  // they end run out before the next key.
  const KorvaRun run = folder.run(
      "KEY T\nWAIT 4000\nSNAP scope\nKEY A\nWAIT 3000\nSNAP auto\nKEY Esc\nWAIT 2000\nSNAP menu\n"
      "KEY C\nWAIT 12000\nKEY Esc\nKEY W\nTYPE PIC\nKEY Enter\nKEY Q\n",
      {"--com1", "file:broadcast.wav"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // The defaults' level lines (2088 and 1460 Hz) and the trace on the three tones; nothing
  // else below the title.
  const ScopeShot scope = readShot(folder.path() / "scope.png");
  EXPECT_EQ(scope.solidRows(), (std::vector<int>{71, 101}));
  constexpr int kDrawn = 400;  // the third sweep has reached at least this column
  for (const int row : {kWhiteToneRow, kGrayToneRow, kBlackToneRow}) {
    // Each tone is a third of a 0.5 s line, and a sweep 1.5 s: about 130 of 400 columns.
    EXPECT_GE(scope.columnsNear(row, kDrawn), 100) << "row " << row;
  }
  for (int row = 8; row < 200; ++row) {
    if (row == 71 || row == 101 || (row >= kWhiteToneRow - 1 && row <= kBlackToneRow + 1)) continue;
    for (int x = 0; x < kWidth; ++x) ASSERT_FALSE(scope.pixel(x, row)) << x << "," << row;
  }
  for (int x = 460; x < kWidth; ++x) ASSERT_FALSE(scope.pixel(x, kGrayToneRow)) << "not drawn yet: " << x;

  // A: the range of the sweep's periods, about 1194..1704 counts, drawn in to 1253..1673
  // (1899 and 1423 Hz): the lines move to rows 78 and 104.
  const ScopeShot automatic = readShot(folder.path() / "auto.png");
  const std::vector<int> rows = automatic.solidRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[0], 78, 1);
  EXPECT_NEAR(rows[1], 104, 1);
  EXPECT_NE(folder.row("menu", 7).find("Tuning Scope"), std::string::npos);

  // The capture maps the tones with the new levels: white 15 and mid gray 10 where the
  // defaults give 13 and 7; black stays 0.
  const FaxPicture picture = readFaxPicture(folder.path() / "PIC.FAX");
  ASSERT_GE(picture.lineCount, 10);
  for (int j = 2; j < 10; ++j) {
    const std::vector<int>& row = picture.rows[static_cast<std::size_t>(j)];
    EXPECT_GE(countLevel(row, 15, 15), 180) << "line " << j;
    EXPECT_GE(countLevel(row, 9, 11), 180) << "line " << j;
    EXPECT_GE(countLevel(row, 0, 0), 220) << "line " << j;
    EXPECT_LE(countLevel(row, 12, 14) + countLevel(row, 6, 8), 20) << "line " << j;
  }
}

}  // namespace
}  // namespace korva::test::tuning_scope_scenario
