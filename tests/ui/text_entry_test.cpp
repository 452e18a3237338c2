#include "ui/text_entry.h"

#include <gtest/gtest.h>

#include "platform/video/presenter.h"
#include "support/scripted_host.h"

namespace korva::ui {
namespace {

using platform::HostKey;

class TextEntryTest : public ::testing::Test {
 public:
  std::string row(int r) const {
    const std::string all = platform::textSnapshot(machine);
    std::size_t start = 0;
    for (int i = 1; i < r; ++i) start = all.find('\n', start) + 1;
    return all.substr(start, all.find('\n', start) - start);
  }
  std::uint8_t attr(int column0, int row0) const {
    return machine.memory().read8(0xB800, static_cast<std::uint16_t>(160 * row0 + 2 * column0 + 1));
  }

  platform::Machine machine;
  test::ScriptedHost host{machine};
  platform::Console console{machine};
  ScreenStyle style;
  TextEntry entry{console, style};
};

TEST_F(TextEntryTest, ReadKeyCodeUpperCasesAndMapsExtendedKeys) {
  host.type("a");
  host.key(HostKey::Down);
  host.key(HostKey::F1);
  host.key(HostKey::PgUp, {.ctrl = true});
  host.key(HostKey::F2, {.alt = true});
  EXPECT_EQ(entry.readKeyCode(), 'A');
  EXPECT_EQ(entry.readKeyCode(), key::kDown);
  EXPECT_EQ(entry.readKeyCode(), key::kF1);
  EXPECT_EQ(entry.readKeyCode(), key::kCtrlPgUp);
  EXPECT_EQ(entry.readKeyCode(), key::kAltF2);
}

TEST_F(TextEntryTest, GetKeyDiscardsTypeAheadWholeExtendedKeysIncluded) {
  host.type("x");
  host.key(HostKey::F5);
  host.type("y");
  host.typeAhead(machine);
  EXPECT_EQ(entry.getKey(), 'X');
  EXPECT_TRUE(machine.keyboard().empty());
  EXPECT_FALSE(console.keyPressed());
}

struct EditCase {
  const char* name;
  std::string start;
  int width;
  std::function<void(test::ScriptedHost&)> keys;
  bool accepted;
  std::string result;
};

TEST_F(TextEntryTest, EditLineRules) {
  const EditCase cases[] = {
      {"enter at once cuts to the width", "ABCDE", 3, [](auto& h) { h.key(HostKey::Enter); }, true, "ABC"},
      {"esc after changes restores a longer text", "ABCDEFG", 3,
       [](auto& h) { h.type("xy"); h.key(HostKey::Esc); }, false, "ABCDEFG"},
      {"typing past the end overwrites the last cell", "", 3, [](auto& h) { h.type("abcde"); h.key(HostKey::Enter); },
       true, "ABE"},
      {"only blanks give an empty text", "", 4, [](auto& h) { h.type("   "); h.key(HostKey::Enter); }, true, ""},
      {"backspace removes the character before the cursor", "ABCD", 6,
       [](auto& h) { h.key(HostKey::Right); h.key(HostKey::Right); h.key(HostKey::Backspace); h.key(HostKey::Enter); },
       true, "ACD"},
      {"del removes under the cursor", "ABCD", 6, [](auto& h) { h.key(HostKey::Del); h.key(HostKey::Enter); }, true,
       "BCD"},
      {"ins opens a blank and drops the last cell", "ABC", 3,
       [](auto& h) { h.key(HostKey::Ins); h.type("z"); h.key(HostKey::Enter); }, true, "ZAB"},
      {"end stops after the last non-blank", "AB", 6, [](auto& h) { h.key(HostKey::End); h.type("c"); h.key(HostKey::Enter); },
       true, "ABC"},
      {"home returns to the first cell", "AB", 6,
       [](auto& h) { h.key(HostKey::End); h.key(HostKey::Home); h.type("x"); h.key(HostKey::Enter); }, true, "XB"},
      {"left and right keep to the field", "AB", 2,
       [](auto& h) { h.key(HostKey::Left); h.type("q"); h.key(HostKey::Right); h.key(HostKey::Right); h.type("r"); h.key(HostKey::Enter); },
       true, "QR"},
      {"leading and embedded blanks stay", "", 8, [](auto& h) { h.type(" a b"); h.key(HostKey::Enter); }, true, " A B"},
      {"function keys are ignored", "A", 4, [](auto& h) { h.key(HostKey::F3); h.key(HostKey::Enter); }, true, "A"},
  };
  for (const EditCase& c : cases) {
    console.gotoXY(5, 10);
    std::string text = c.start;
    c.keys(host);
    EXPECT_EQ(entry.editLine(text, c.width), c.accepted) << c.name;
    EXPECT_EQ(text, c.result) << c.name;
    EXPECT_EQ(host.pending(), 0u) << c.name;
  }
}

TEST_F(TextEntryTest, EditLineShowsAGrayFieldAndLeavesTheTextInWhite) {
  style.screenBackground = 1;
  console.gotoXY(10, 5);
  std::string text = "ABCDEFG";
  host.key(HostKey::Esc);
  entry.editLine(text, 3);
  EXPECT_EQ(row(5), std::string(9, ' ') + "ABCDEFG");
  EXPECT_EQ(attr(9, 4), 0x1F);
  EXPECT_EQ(console.whereY(), 5);
}

TEST(ParseNumber, AcceptsDecimalHexAndSignsAndWrapsTo16Bits) {
  const struct {
    const char* text;
    bool ok;
    std::int16_t value;
  } cases[] = {{"-5", true, -5},    {"70000", true, 4464}, {"40000", true, -25536}, {"  +12", true, 12},
               {"$1F", true, 31},   {"$ff", true, 255},    {"12A", false, 0},       {"", false, 0},
               {"-", false, 0},     {"1 2", false, 0},     {"$", false, 0}};
  for (const auto& c : cases) {
    std::int16_t v = 0;
    EXPECT_EQ(parseNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(TextEntryTest, EditNumberKeepsTheOldValueOnBadInput) {
  std::int16_t value = 77;
  console.gotoXY(1, 1);
  host.key(HostKey::End);
  host.type("x");
  host.key(HostKey::Enter);
  entry.editNumber(value);
  EXPECT_EQ(value, 77);

  console.gotoXY(1, 1);
  for (int i = 0; i < 6; ++i) host.key(HostKey::Del);
  host.key(HostKey::Enter);
  entry.editNumber(value);
  EXPECT_EQ(value, 77);

  console.gotoXY(1, 1);
  for (int i = 0; i < 6; ++i) host.key(HostKey::Del);
  host.type("70000");
  host.key(HostKey::Enter);
  entry.editNumber(value);
  EXPECT_EQ(value, 4464);
  EXPECT_EQ(row(1), "4464");
}

class MenuTest : public TextEntryTest {
 protected:
  void SetUp() override {
    console.textColor(15);
    console.textBackground(1);
    console.clearScreen();
    const char* labels[] = {"Capture image", "AutoStart", "Tuning Scope", "Line Rate", "IOC", "-- heading --",
                            "Display mode", "View Image", "Zoom", "Print", "-- heading --", "Set Prefix",
                            "Write to File", "File Management", "-- heading --", "Hardware", "Quit"};
    for (int i = 0; i < 17; ++i) {
      console.gotoXY(23, 5 + i);
      console.write(labels[i]);
    }
  }
  KeyCode select() { return entry.selectMenuItem(4, 22, 50, "CATLI DVZP SWF HQ"); }
};

TEST_F(MenuTest, ArrowsSkipHeadingsAndWrapAround) {
  entry.menuCursor = 5;
  host.key(HostKey::Down);
  host.key(HostKey::Enter);
  EXPECT_EQ(select(), 'D');
  EXPECT_EQ(entry.menuCursor, 7);

  entry.menuCursor = 1;
  host.key(HostKey::Up);
  host.key(HostKey::Enter);
  EXPECT_EQ(select(), 'Q');
  EXPECT_EQ(entry.menuCursor, 17);

  host.key(HostKey::Down);
  host.key(HostKey::Enter);
  EXPECT_EQ(select(), 'C');
}

TEST_F(MenuTest, LettersSelectAtOnceAndSpaceOnlyRings) {
  host.type(" q");
  EXPECT_EQ(select(), 'Q');
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(entry.menuCursor, 17);
}

TEST_F(MenuTest, BarCoversTheLabelAndIsTakenAwayAfterTheKey) {
  entry.menuCursor = 3;
  // Look at the bar while the menu waits: the host sees the screen before handing the key.
  struct PeekHost final : platform::HostPort {
    MenuTest* test;
    std::vector<std::uint8_t> seen;
    std::optional<std::uint64_t> serviceKeyboard(platform::Machine& m, bool blocking) override {
      if (!blocking) return std::nullopt;
      for (int c = 21; c <= 36; ++c) seen.push_back(test->attr(c, 6));
      m.keyboard().pushKeystroke({0x0D, 0x1C});
      return std::nullopt;
    }
    void timeAdvanced(platform::Machine&) override {}
    void bell(platform::Machine&) override {}
  } peek;
  peek.test = this;
  machine.attachHost(peek);
  EXPECT_EQ(select(), 'T');
  // Column 21 is outside the bar; "Tuning Scope" spans 22..33; 34.. are blanks after it.
  EXPECT_EQ(peek.seen[0], 0x1F);
  EXPECT_EQ(peek.seen[1], 0x71);
  EXPECT_EQ(peek.seen[12], 0x71);
  EXPECT_EQ(peek.seen[13], 0x1F);
  EXPECT_EQ(attr(22, 6), 0x1F);
}

}  // namespace
}  // namespace korva::ui
