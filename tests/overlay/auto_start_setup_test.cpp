// The AutoStart set-up screen and the schedule file it keeps: filling an entry from the keys,
// switching AutoStart on or leaving it off, and a schedule that survives a restart of the
// program or a broken file.
#include "overlay/services/auto_start_setup.h"

#include <gtest/gtest.h>

#include "overlay/services/schedule_file.h"
#include "overlay_rig.h"
#include "platform/video/presenter.h"
#include "support/scripted_host.h"

namespace korva::overlay {
namespace {

using platform::HostKey;
using ui::ScheduleEntry;

bool sameEntry(const ScheduleEntry& a, const ScheduleEntry& b) {
  return a.month == b.month && a.day == b.day && a.year == b.year && a.hour == b.hour && a.minute == b.minute &&
         a.pictureCount == b.pictureCount && a.fileStem == b.fileStem && a.lastFileNumber == b.lastFileNumber;
}

struct SetupRig : test::OverlayRig {
  test::ScriptedHost keys{machine};
  void edit(std::string_view typed) {
    keys.key(HostKey::Enter);
    keys.type(typed);
    keys.key(HostKey::Enter);
  }
};

TEST(ScheduleFile, AnEntryIsTwentyOneBytesFieldByField) {
  const ScheduleEntry entry{12, 31, -1, 23, 59, 300, "WXCH", -2};
  const ScheduleEntryBytes bytes = serializeScheduleEntry(entry);
  const ScheduleEntryBytes expected = {12,   0, 31,  0,   0xFF, 0xFF, 23, 0, 59,   0,   0x2C,
                                       0x01, 4, 'W', 'X', 'C',  'H',  0,  0, 0xFE, 0xFF};
  EXPECT_EQ(bytes, expected);
  const auto back = parseScheduleEntry(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameEntry(*back, entry));
  // A stem that does not fit is cut to six characters.
  EXPECT_EQ(serializeScheduleEntry({1, 1, 1, 1, 1, 1, "ABCDEFGH", 0})[12], 6);
}

TEST(ScheduleFile, SurvivesARestartAndAMissingOrBrokenFileGivesAnEmptySchedule) {
  test::OverlayRig rig;
  rig.autoStart.schedule[0] = {3, 14, 2026, 14, 30, 2, "NOON", 5};
  rig.autoStart.schedule[5] = {1, 1, -1, -1, 0, 1, "ANY", 0};
  rig.autoStart.quitWhenDone = true;
  rig.autoStart.autoStartOn = true;
  rig.services.shutDown();
  const auto path = rig.scratch.path() / "KORVA.SCH";
  const std::vector<std::uint8_t> good = test::readFileBytes(path);
  ASSERT_EQ(good.size(), kScheduleFileSize);

  test::OverlayRig restarted;
  test::writeFileBytes(restarted.scratch.path() / "KORVA.SCH", good);
  restarted.services.startUp();
  EXPECT_TRUE(sameEntry(restarted.autoStart.schedule[0], rig.autoStart.schedule[0]));
  EXPECT_TRUE(sameEntry(restarted.autoStart.schedule[5], rig.autoStart.schedule[5]));
  EXPECT_TRUE(restarted.autoStart.quitWhenDone);
  EXPECT_FALSE(restarted.autoStart.autoStartOn);  // AutoStart itself always starts off

  const auto broken = [&good](auto change) {
    std::vector<std::uint8_t> bytes = good;
    change(bytes);
    return bytes;
  };
  const std::vector<std::vector<std::uint8_t>> brokenFiles = {
      {},
      broken([](auto& b) { b.resize(kScheduleFileSize - 1); }),
      broken([](auto& b) { b.resize(kScheduleFileSize + 1); }),
      broken([](auto& b) { b[0] = 'X'; }),
      broken([](auto& b) { b[4 + 12] = 7; }),                 // the first stem's length byte
      broken([](auto& b) { b[kScheduleFileSize - 1] = 2; }),  // quit when done neither 0 nor 1
  };
  for (std::size_t i = 0; i <= brokenFiles.size(); ++i) {
    test::OverlayRig fresh;
    if (i < brokenFiles.size()) test::writeFileBytes(fresh.scratch.path() / "KORVA.SCH", brokenFiles[i]);
    fresh.autoStart.quitWhenDone = true;
    fresh.services.startUp();
    EXPECT_EQ(fresh.autoStart.schedule[0].month, 0) << i;
    EXPECT_EQ(fresh.autoStart.schedule[0].fileStem, "") << i;
    EXPECT_FALSE(fresh.autoStart.quitWhenDone) << i;
  }
}

TEST(AutoStartSetup, FillsAnEntryAndSwitchesAutoStartOn) {
  SetupRig rig;
  rig.autoStart.autoStartRemaining = 0;
  rig.edit("1");   // month; each edit moves on to the next field
  rig.edit("1");   // day
  rig.edit("-1");  // year: any date
  rig.edit("-1");  // hour: any time
  rig.keys.key(HostKey::Right);
  rig.edit("3");   // pictures
  rig.edit("wx");  // file stem
  for (int i = 0; i < 6; ++i) rig.keys.key(HostKey::Down);
  rig.keys.key(HostKey::Space);  // quit when done: yes
  rig.keys.key(HostKey::S);
  rig.services.setUpAutoStart(1);

  EXPECT_TRUE(sameEntry(rig.autoStart.schedule[0], {1, 1, -1, -1, 0, 3, "WX", 0}));
  EXPECT_TRUE(rig.autoStart.quitWhenDone);
  EXPECT_TRUE(rig.autoStart.autoStartOn);
  EXPECT_EQ(rig.autoStart.autoStartRemaining, 0);  // the schedule decides how many
  const auto stored = parseSchedule(test::readFileBytes(rig.scratch.path() / "KORVA.SCH"));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(sameEntry(stored->schedule[0], rig.autoStart.schedule[0]));
  EXPECT_TRUE(stored->quitWhenDone);
  EXPECT_EQ(rig.machine.video().mode(), platform::kModeColourText);
}

TEST(AutoStartSetup, ShowsTheScheduleInTheProgramsColoursAndEscLeavesAutoStartOff) {
  SetupRig rig;
  rig.autoStart.schedule[0] = {6, 21, 2026, 9, 15, 2, "WX", 0};
  rig.autoStart.schedule[1] = {7, 4, 2026, 10, 0, 1, "GONE", 0};
  rig.keys.key(HostKey::Down);
  rig.keys.key(HostKey::Del);  // clears entry 2
  rig.keys.key(HostKey::Up);
  rig.keys.key(HostKey::Right);
  rig.keys.key(HostKey::Right);
  rig.edit("-1");  // entry 1's year: any date
  rig.keys.key(HostKey::Down);
  rig.keys.key(HostKey::Down);
  rig.keys.key(HostKey::Home);
  rig.keys.key(HostKey::Right);
  rig.keys.key(HostKey::Right);
  rig.edit("-1");  // entry 3's year: its month and day must not stay 0
  // The screen as it stands before the last key, Esc.
  std::string shown;
  std::vector<std::uint8_t> attributes;
  struct Peek final : platform::HostPort {
    test::ScriptedHost& inner;
    std::string& shown;
    std::vector<std::uint8_t>& attributes;
    Peek(test::ScriptedHost& i, std::string& s, std::vector<std::uint8_t>& a) : inner(i), shown(s), attributes(a) {}
    std::optional<std::uint64_t> serviceKeyboard(platform::Machine& m, bool blocking) override {
      if (inner.pending() == 0 && shown.empty()) {
        shown = platform::textSnapshot(m);
        for (std::uint16_t cell = 0; cell < 2000; ++cell)
          attributes.push_back(m.memory().read8(0xB800, static_cast<std::uint16_t>(2 * cell + 1)));
        inner.key(HostKey::Esc);
      }
      return inner.serviceKeyboard(m, blocking);
    }
    void timeAdvanced(platform::Machine&) override {}
    void bell(platform::Machine&) override {}
  } peek(rig.keys, shown, attributes);
  rig.machine.attachHost(peek);
  rig.services.setUpAutoStart(1);

  EXPECT_FALSE(rig.autoStart.autoStartOn);
  EXPECT_TRUE(sameEntry(rig.autoStart.schedule[0], {6, 21, -1, 9, 15, 2, "WX", 0}));
  EXPECT_TRUE(sameEntry(rig.autoStart.schedule[1], {}));
  EXPECT_TRUE(sameEntry(rig.autoStart.schedule[2], {1, 1, -1, 0, 0, 0, "", 0}));
  EXPECT_NE(shown.find("AUTOSTART SET-UP"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Entry   Month   Day     Year    Hour    Minute   Pictures   File stem"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("   1     6       21      -1      9       15       2          WX"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Quit when done  [No ]"), std::string::npos) << shown;
  // White on blue, title bar blue on light gray.
  const auto attribute = [&attributes](int column, int row) {
    return attributes.at(static_cast<std::size_t>(80 * (row - 1) + column - 1));
  };
  EXPECT_EQ(attribute(40, 1), 0x71);
  EXPECT_EQ(attribute(40, 25), 0x71);
  EXPECT_EQ(attribute(3, 3), 0x1F);
  // The field under the cursor (entry 3's hour, after the year) is a light-gray bar.
  EXPECT_EQ(attribute(34, 9), 0x71);
  EXPECT_EQ(attribute(26, 9), 0x1F);
}

}  // namespace
}  // namespace korva::overlay
