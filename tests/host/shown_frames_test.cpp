// The window's redraw decisions, without a window: what an idle screen with a blinking cursor,
// a changing screen and a lost window make it draw.
#include "host/sdl/shown_frames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korva::host {
namespace {

using Rects = std::vector<ViewRect>;

// A 32 x 40 screen of 8 x 16 cells: `contents` fills it, `cell` (column, row) is written with
// `written`, and in the "on" phase a cursor lights two lines of cell (3, 1).
platform::Frame screen(std::uint32_t contents, bool cursorShown, bool blinkOn, std::pair<int, int> cell = {-1, -1},
                       std::uint32_t written = 0) {
  platform::Frame frame(32, 40);
  for (auto& pixel : frame.pixels) pixel = contents;
  // The last row of cells is cut short by the screen's end.
  for (int y = cell.second * 16; cell.first >= 0 && y < std::min(cell.second * 16 + 16, 40); ++y) {
    for (int x = 0; x < 8; ++x) frame.at(cell.first * 8 + x, y) = written;
  }
  if (cursorShown && blinkOn) {
    for (int x = 24; x < 32; ++x) frame.at(x, 29) = frame.at(x, 30) = 0xFFFFFFu;
  }
  return frame;
}

const ViewRect kWholeScreen{0, 0, 32, 40};
const ViewRect kCursorLines{24, 29, 8, 2};

TEST(ShownFrames, AnIdleBlinkingCursorRedrawsOnlyTheCursorLines) {
  ShownFrames shown;
  EXPECT_EQ(shown.update(screen(1, true, true)), Rects{kWholeScreen});
  EXPECT_EQ(shown.update(screen(1, true, true)), Rects{});
  for (int blink = 0; blink < 6; ++blink) {
    const bool on = blink % 2 != 0;
    EXPECT_EQ(shown.update(screen(1, true, on)), Rects{kCursorLines}) << blink;
  }
  EXPECT_EQ(shown.shown().at(24, 29), 0xFFFFFFu);
  EXPECT_EQ(shown.update(screen(1, true, false)), Rects{kCursorLines});
  EXPECT_EQ(shown.shown().at(24, 29), 1u);
  // No cursor and nothing blinking: a blink draws nothing, in either phase. New contents
  // everywhere are drawn a band of 16 rows at a time.
  EXPECT_EQ(shown.update(screen(3, false, true)), (Rects{{0, 0, 32, 16}, {0, 16, 32, 16}, {0, 32, 32, 8}}));
  EXPECT_EQ(shown.update(screen(3, false, false)), Rects{});
  EXPECT_EQ(shown.update(screen(3, false, true)), Rects{});
}

TEST(ShownFrames, WritesAreRedrawnAsOneRectangleForEachBandOfRowsTheyTouch) {
  ShownFrames shown;
  shown.update(screen(1, false, true));
  // One cell.
  EXPECT_EQ(shown.update(screen(1, false, true, {1, 0}, 7)), (Rects{{8, 0, 8, 16}}));
  // Back again, and the cursor beside it in the next band: one rectangle each.
  EXPECT_EQ(shown.update(screen(1, true, true)), (Rects{{8, 0, 8, 16}, kCursorLines}));
  // The bottom band has 8 rows.
  EXPECT_EQ(shown.update(screen(1, true, true, {0, 2}, 7)), (Rects{{0, 32, 8, 8}}));
  // A single pixel at the far corner.
  platform::Frame corner = screen(1, true, true, {0, 2}, 7);
  corner.at(31, 39) = 9;
  EXPECT_EQ(shown.update(std::move(corner)), (Rects{{31, 39, 1, 1}}));
}

TEST(ShownFrames, ANewFrameSizeOrALostWindowRedrawsTheWholeFrame) {
  ShownFrames shown;
  shown.update(screen(1, true, true));
  platform::Frame wider(40, 40);
  EXPECT_EQ(shown.update(std::move(wider)), (Rects{{0, 0, 40, 40}}));
  EXPECT_EQ(shown.update(screen(1, true, true)), Rects{kWholeScreen});
  shown.forget();
  EXPECT_EQ(shown.update(screen(1, true, true)), Rects{kWholeScreen});
  EXPECT_EQ(shown.update(screen(1, true, true)), Rects{});
}

}  // namespace
}  // namespace korva::host
