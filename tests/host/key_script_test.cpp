#include "host/headless/key_script.h"

#include <gtest/gtest.h>

namespace korva::host {
namespace {

using platform::HostKey;

// The keys a script presses, one entry a press.
std::vector<ScriptItem> pressed(const std::vector<ScriptItem>& items) {
  std::vector<ScriptItem> out;
  for (const ScriptItem& item : items) {
    const auto* key = std::get_if<ScriptKey>(&item);
    for (std::uint32_t i = 0; i < (key != nullptr ? key->repeat : 1); ++i) out.push_back(item);
  }
  return out;
}

TEST(KeyScript, ParsesEveryItemKind) {
  const auto parsed = parseKeyScript("# comment\n\nKEY Ctrl+PgUp\nKEY Alt+F2 x2\nTYPE aB\nWAIT 250\nSNAP menu\nKEY q\n");
  const auto items = pressed(std::get<std::vector<ScriptItem>>(parsed));
  ASSERT_EQ(items.size(), 8u);
  const auto key = [&](std::size_t i) { return std::get<ScriptKey>(items[i]); };
  EXPECT_EQ(key(0).key, HostKey::PgUp);
  EXPECT_TRUE(key(0).modifiers.ctrl);
  EXPECT_EQ(key(2).key, HostKey::F2);
  EXPECT_TRUE(key(2).modifiers.alt);
  EXPECT_EQ(key(3).key, HostKey::A);
  EXPECT_FALSE(key(3).modifiers.shift);
  EXPECT_EQ(key(4).key, HostKey::B);
  EXPECT_TRUE(key(4).modifiers.shift);
  EXPECT_EQ(std::get<ScriptWait>(items[5]).milliseconds, 250u);
  EXPECT_EQ(std::get<ScriptSnap>(items[6]).name, "menu");
  EXPECT_FALSE(key(7).modifiers.shift);
}

TEST(KeyScript, ARepeatIsOneItemHoweverLarge) {
  // Spelled out, these would be sixteen gigabytes of keys.
  const auto parsed = parseKeyScript("KEY A x999999999\nKEY Enter x4294967295\n");
  const auto& items = std::get<std::vector<ScriptItem>>(parsed);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<ScriptKey>(items[0]).repeat, 999999999u);
  EXPECT_EQ(std::get<ScriptKey>(items[1]).key, HostKey::Enter);
  EXPECT_EQ(std::get<ScriptKey>(items[1]).repeat, 4294967295u);
}

TEST(KeyScript, AByteOrderMarkAndTabsAfterTheVerbAreAccepted) {
  const auto parsed = parseKeyScript("\xEF\xBB\xBFKEY\tL\tx2\r\nTYPE\ta b\nWAIT\t\t5\nSNAP\tend\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptItem>>(parsed)) << std::get<ScriptError>(parsed).reason;
  const auto& items = std::get<std::vector<ScriptItem>>(parsed);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(std::get<ScriptKey>(items[0]).key, HostKey::L);
  EXPECT_EQ(std::get<ScriptKey>(items[0]).repeat, 2u);
  EXPECT_EQ(std::get<ScriptKey>(items[2]).key, HostKey::Space);  // the text after the one tab
  EXPECT_EQ(std::get<ScriptWait>(items[4]).milliseconds, 5u);
  EXPECT_EQ(std::get<ScriptSnap>(items[5]).name, "end");
}

TEST(KeyScript, RejectsBadLinesWithTheirNumberAndReason) {
  const struct {
    const char* text;
    int line;
    const char* reason;  // a part of it
  } cases[] = {
      {"KEY L\nPRESS X\n", 2, "unknown item"},
      {"KEY Banana\n", 1, "unknown key name"},
      {"KEY L x0\n", 1, "at least x1"},
      {"KEY L x-1\n", 1, "such as x5"},
      {"KEY L x4294967296\n", 1, "more than the host can count"},
      {"KEY L x99999999999999999999\n", 1, "more than the host can count"},
      // A count that once ran the parser out of memory (found by fuzzing).
      {"KEY A x999999999999\n", 1, "more than the host can count"},
      {"WAIT soon\n", 1, "milliseconds"},
      {"WAIT 4294967296\n", 1, "milliseconds"},
      {"\n\nSNAP ../escape\n", 3, "without folders"},
      {"SNAP a\x1b[2Jb\n", 1, "control characters"},
      {"TYPE caf\xc3\xa9\n", 1, "no key on the PC keyboard types the character '\xc3\xa9' (U+00E9)"},
      {"TYPE a\tb\n", 1, "types the character (U+0009)"},
      {"TYPE \xe2\x82\xac\n", 1, "(U+20AC)"},
      {"TYPE \xf0\x9f\x98\x80\n", 1, "'\xf0\x9f\x98\x80' (U+1F600)"},
      {"TYPE \xed\xa0\x80\n", 1, "the byte \\xED is not UTF-8 text"},  // a surrogate
      {"TYPE ab\xc3\n", 1, "the byte \\xC3 is not UTF-8 text"},
      {"TYPE \xc0\xaf\n", 1, "the byte \\xC0 is not UTF-8 text"},  // an overlong "/"
  };
  for (const auto& c : cases) {
    const auto parsed = parseKeyScript(c.text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.text;
    const ScriptError& error = std::get<ScriptError>(parsed);
    EXPECT_EQ(error.lineNumber, c.line) << c.text;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.text << ": " << error.reason;
  }
}

std::string escapedOnes(std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += "\\x01";
  return s;
}

TEST(KeyScript, TheLineInAnErrorIsCutAndItsControlBytesEscaped) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"PRESS \x1b[31mred\x7f\n", "PRESS \\x1B[31mred\\x7F"},
      {"PRESS caf\xc3\xa9 \xc2\x9b \xff\n", "PRESS caf\xc3\xa9 \\xC2\\x9B \\xFF"},  // a C1 control, a stray byte
      {"PRESS " + std::string(200, 'x') + "\n", "PRESS " + std::string(kShownLineLength - 6, 'x') + "..."},
      {"PRESS " + std::string(100, '\x01') + "\n", "PRESS " + escapedOnes(kShownLineLength - 6) + "..."},
  };
  for (const auto& c : cases) {
    const auto parsed = parseKeyScript(c.text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed));
    EXPECT_EQ(std::get<ScriptError>(parsed).line, c.shown);
  }
  EXPECT_EQ(shownText("ab", 2), "ab");
  EXPECT_EQ(shownText("abc", 2), "ab...");
}

}  // namespace
}  // namespace korva::host
