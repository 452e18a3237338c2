// The window's redraw decisions, without a window: what an idle screen with a blinking cursor,
// a changing screen and a lost window make it do.
#include "host/sdl/shown_frames.h"

#include <gtest/gtest.h>

namespace korva::host {
namespace {

using Action = ShownFrames::Action;

// A small screen whose pixel 0 is its contents and pixel 1 the cursor, lit in the "on" phase.
platform::Frame screen(std::uint32_t contents, bool cursorShown, bool blinkOn) {
  platform::Frame frame(2, 1);
  frame.at(0, 0) = contents;
  frame.at(1, 0) = cursorShown && blinkOn ? 0xFFFFFFu : 0u;
  return frame;
}

TEST(ShownFrames, AnIdleBlinkingCursorMakesEachPhaseOnceAndThenOnlyShowsThem) {
  ShownFrames shown;
  EXPECT_EQ(shown.update(screen(1, true, true), true), Action::Make);
  EXPECT_EQ(shown.update(screen(1, true, true), true), Action::None);
  EXPECT_EQ(shown.update(screen(1, true, false), false), Action::Make);
  for (int blink = 0; blink < 6; ++blink) {
    const bool on = blink % 2 == 0;
    EXPECT_EQ(shown.update(screen(1, true, on), on), Action::Reuse) << blink;
  }
  EXPECT_EQ(shown.kept(true).at(1, 0), 0xFFFFFFu);
  EXPECT_EQ(shown.kept(false).at(1, 0), 0u);
}

TEST(ShownFrames, NewContentsAreMadeInEachPhaseAndABlinkThatChangesNothingDrawsNothing) {
  ShownFrames shown;
  shown.update(screen(1, true, true), true);
  shown.update(screen(1, true, false), false);
  // The program wrote to the screen: neither kept picture is of it.
  EXPECT_EQ(shown.update(screen(2, true, false), false), Action::Make);
  EXPECT_EQ(shown.update(screen(2, true, true), true), Action::Make);
  EXPECT_EQ(shown.kept(true).at(0, 0), 2u);
  // The cursor is hidden: the blink leaves the picture as it is, in either phase.
  EXPECT_EQ(shown.update(screen(3, false, true), true), Action::Make);
  EXPECT_EQ(shown.update(screen(3, false, false), false), Action::None);
  EXPECT_EQ(shown.update(screen(3, false, true), true), Action::None);
  // Back to the first contents: the picture kept for that phase is of other contents.
  EXPECT_EQ(shown.update(screen(1, true, false), false), Action::Make);
}

TEST(ShownFrames, ALostWindowIsShownAgainAndANewSizeMakesThePicturesAgain) {
  ShownFrames shown;
  shown.update(screen(1, true, true), true);
  shown.update(screen(1, true, false), false);
  shown.showAgain();
  EXPECT_EQ(shown.update(screen(1, true, false), false), Action::Reuse);
  EXPECT_EQ(shown.update(screen(1, true, true), true), Action::Reuse);
  shown.forget();
  EXPECT_EQ(shown.update(screen(1, true, true), true), Action::Make);
  EXPECT_EQ(shown.update(screen(1, true, true), true), Action::None);
}

}  // namespace
}  // namespace korva::host
