#include "host/headless/key_script.h"

#include <gtest/gtest.h>

namespace korva::host {
namespace {

using platform::HostKey;

TEST(KeyScript, ParsesEveryItemKind) {
  const auto parsed = parseKeyScript("# comment\n\nKEY Ctrl+PgUp\nKEY Alt+F2 x2\nTYPE aB\nWAIT 250\nSNAP menu\nKEY q\n");
  const auto& items = std::get<std::vector<ScriptItem>>(parsed);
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

TEST(KeyScript, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    int line;
  } cases[] = {{"KEY L\nPRESS X\n", 2}, {"KEY Banana\n", 1}, {"KEY L x0\n", 1}, {"WAIT soon\n", 1},
               {"\n\nSNAP ../escape\n", 3}, {"TYPE caf\xc3\xa9\n", 1},
               // A count that would take more memory than the run has (found by fuzzing).
               {"KEY A x999999999\n", 1}, {"KEY A x600000\nKEY B x600000\n", 2}};
  for (const auto& c : cases) {
    const auto parsed = parseKeyScript(c.text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.text;
    EXPECT_EQ(std::get<ScriptError>(parsed).lineNumber, c.line) << c.text;
  }
}

}  // namespace
}  // namespace korva::host
