#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace korva::host {
namespace {

using platform::HostKey;

struct HostRig {
  explicit HostRig(const std::string& script)
      : host(std::get<std::vector<ScriptItem>>(parseKeyScript(script)), scratch.path(), ~std::uint64_t{0}) {
    machine.attachHost(host);
  }
  std::uint64_t milliseconds() const { return platform::millisecondsFromCounts(machine.clock().now()); }
  test::ScratchDir scratch;
  platform::Machine machine;
  HeadlessHost host;
};

// The scan code of a letter key pressed without modifiers.
std::uint8_t scanOf(HostKey key) {
  return platform::biosKeystroke(key, {}, true)->scanCode;
}

TEST(HeadlessHost, AKeyTestAtTheInstantTheProgramTookAKeySeesNothingNew) {
  HostRig rig("KEY A\nKEY B\n");
  // A state that tests for a key and leaves it (the wait for the start tone), then runs on
  // before the menu reads it and throws away what was typed ahead.
  ASSERT_TRUE(rig.machine.keyWaiting());
  rig.machine.delay(200);
  EXPECT_EQ(rig.machine.readKey().scanCode, scanOf(HostKey::A));
  EXPECT_FALSE(rig.machine.keyWaiting());  // B is not handed over to be thrown away
  rig.machine.delay(1);
  EXPECT_TRUE(rig.machine.keyWaiting());
  EXPECT_EQ(rig.machine.readKey().scanCode, scanOf(HostKey::B));
}

TEST(HeadlessHost, AKeyAfterAWaitComesOnceItsTimeHasCome) {
  HostRig rig("WAIT 1000\nKEY A\nWAIT 500\nKEY B\n");
  EXPECT_FALSE(rig.machine.keyWaiting());
  const std::uint64_t due = platform::countsFromMilliseconds(1000);
  rig.machine.advanceTo(due - 1);
  EXPECT_FALSE(rig.machine.keyWaiting());
  rig.machine.advanceTo(due);
  EXPECT_TRUE(rig.machine.keyWaiting());
  EXPECT_EQ(rig.machine.readKey().scanCode, scanOf(HostKey::A));
  // A program that waits for the key waits until then: machine time moves to the WAIT's end.
  EXPECT_EQ(rig.machine.readKey().scanCode, scanOf(HostKey::B));
  EXPECT_EQ(rig.milliseconds(), 1500u);
}

TEST(HeadlessHost, ARepeatedKeyIsPressedOneAtATimeAndTheScriptGoesOn) {
  HostRig rig("KEY A x3000000000\n");
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rig.machine.readKey().scanCode, scanOf(HostKey::A));
  HostRig small("KEY A x2\nKEY B\n");
  EXPECT_EQ(small.machine.readKey().scanCode, scanOf(HostKey::A));
  EXPECT_EQ(small.machine.readKey().scanCode, scanOf(HostKey::A));
  EXPECT_EQ(small.machine.readKey().scanCode, scanOf(HostKey::B));
  try {
    small.machine.readKey();
    FAIL() << "the script is used up";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, kExitScriptDone);
  }
}

}  // namespace
}  // namespace korva::host
