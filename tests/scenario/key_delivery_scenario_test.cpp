// The key scripts' delivery rule through the real program: a key goes in only when the buffer
// is empty, the program asks for one, and the last WAIT has passed; so in every state that
// waits for a key the script's next key is the one that state takes, and none is handed over
// only to be thrown away as typed ahead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/korva_run.h"

namespace korva::test::key_delivery_scenario {
namespace {

const std::string kRateRow = std::string(22, ' ') + "Line Rate       [";

// A recording of one long broadcast: 20 s of silence, the start tone AutoStart listens for,
// 200 phasing lines (100 s), then 300 s of picture, cut short with no stop tone.
std::filesystem::path writeLongBroadcast(const std::filesystem::path& folder) {
  std::ofstream pgm(folder / "gray.pgm", std::ios::binary);
  pgm << "P5 64 300 255\n" << std::string(64 * 300, '\x80');
  pgm.close();
  std::ostringstream encode;
  encode << "'" << KORVA_BIN_DIR << "/korva-encode' --lead 20 --phasing-lines 200 --stop 0 --black-tail 0 '"
         << (folder / "gray.pgm").string() << "' '" << (folder / "broadcast.wav").string() << "'";
  EXPECT_EQ(std::system(encode.str().c_str()), 0) << encode.str();
  return folder / "broadcast.wav";
}

struct WaitingState {
  const char* name;
  std::string enter;  // the keys that bring the program into the state
  std::string taken;  // the key the state takes, and the program is back at the main menu
  bool broadcast = false;
  std::vector<std::string> args = {};
};

// The main menu, then every state that reads or tests for a key. Two L after the state's key
// step the line rate twice (120 -> 90 -> 60 LPM): a key thrown away shows as one step fewer.
const WaitingState kStates[] = {
    {"MainMenu", "", "KEY Down\n"},
    {"UnsavedPictureQuestion", "KEY C\nKEY Esc\nKEY C\n", "KEY N\n"},
    {"CaptureReception", "KEY C\nWAIT 5000\n", "KEY Esc\n"},
    {"EndOfPictureKey", "KEY C\nWAIT 500000\n", "KEY Space\n"},
    {"CaptureRestart", "KEY C\nWAIT 5000\nKEY T\nWAIT 5000\n", "KEY Esc\n"},
    {"StartToneSettling", "KEY A\nKEY S\n", "KEY Esc\n"},
    {"StartToneSchedule", "KEY A\nKEY S\nWAIT 14000\n", "KEY Esc\n"},
    {"StartToneCorrelator", "KEY A\nKEY S\nWAIT 60000\n", "KEY Esc\n"},
    {"PhasingWait", "KEY A\nKEY S\nWAIT 60000\n", "KEY Esc\n", true},
    {"AutoStartReception", "KEY A\nKEY S\nWAIT 200000\n", "KEY Esc\n", true},
    {"AutoStartSetUp", "KEY A\n", "KEY Esc\n"},
    // The scope reads every key until its sweep (1.5 s) ends: the script waits that out.
    {"TuningScope", "KEY T\nWAIT 2000\n", "KEY Esc\nWAIT 1500\n"},
    {"Viewer", "KEY V\n", "KEY Esc\n"},
    {"Zoom", "KEY Z\n", "KEY Esc\n"},
    {"PrintComment", "KEY P\nTYPE abc\n", "KEY Esc\n"},
    {"PrinterNotReady", "KEY P\nKEY Enter\n", "KEY Space\n", false, {"--lpt2", "no/such/folder/x.prn"}},
    {"SetPrefix", "KEY S\nTYPE abc\n", "KEY Esc\n"},
    {"WriteFileName", "KEY W\nTYPE abc\n", "KEY Esc\n"},
    {"ReplaceFileQuestion", "KEY W\nTYPE P\nKEY Enter\nKEY W\nTYPE P\nKEY Enter\n", "KEY N\n"},
    {"CannotOpenFileMessage", "KEY W\nTYPE NO\\X\nKEY Enter\n", "KEY Space\n"},
    {"ConfigurationAndItsQuestion", "KEY H\nKEY Down\n", "KEY Q\nKEY N\n"},
    {"QuitQuestion", "KEY C\nKEY Esc\nKEY Q\n", "KEY N\n"},
    {"FileManager", "KEY F\n", "KEY Esc\n"},
    {"FileManagerHelp", "KEY F\nKEY F1\n", "KEY Space\nKEY Esc\n"},
    {"NoFilesTaggedMessage", "KEY F\nKEY F4\n", "KEY Space\nKEY Esc\n"},
};

void PrintTo(const WaitingState& state, std::ostream* out) {
  *out << state.name;
}

class KeyDelivery : public ::testing::TestWithParam<WaitingState> {};

TEST_P(KeyDelivery, TheStateTakesOneKeyAndLosesNone) {
  const WaitingState& state = GetParam();
  KorvaFolder folder;
  std::vector<std::string> args = state.args;
  args.insert(args.end(), {"--com1", state.broadcast ? "file:" + writeLongBroadcast(folder.path()).string() : "silent"});
  const KorvaRun run = folder.run(state.enter + state.taken + "KEY L\nKEY L\nSNAP after\n", args);
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(folder.row("after", 8), kRateRow + "60 LPM]") << folder.snapshot("after");
  // The script's end finds the program at the main menu, AutoStart off.
  EXPECT_EQ(folder.row("final", 6), std::string(22, ' ') + "AutoStart       [off]") << folder.snapshot("final");
}

// A capture tests for a key after every line; the key after a WAIT ends it no sooner: 100 s
// at 120 LPM and IOC 576 are 100 stored lines.
TEST(KeyDelivery, AKeyComesNoSoonerThanItsWait) {
  KorvaFolder folder;
  const KorvaRun run = folder.run("KEY C\nWAIT 100000\nKEY Esc\nKEY W\nTYPE P\nKEY Enter\n", {"--com1", "silent"});
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(readFaxPicture(folder.path() / "P.FAX").lineCount, 100);
}

// The Esc that ends an AutoStart reception, then Quit and its answer: the program ends as asked.
TEST(KeyDelivery, QuitAfterAnAutoStartReceptionEndsTheProgram) {
  KorvaFolder folder;
  const std::string recording = "file:" + writeLongBroadcast(folder.path()).string();
  const KorvaRun run = folder.run("KEY A\nKEY S\nWAIT 200000\nKEY Esc\nKEY Q\nKEY Y\n", {"--com1", recording});
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(EveryWaitingState, KeyDelivery, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<WaitingState>& param) { return param.param.name; });

}  // namespace
}  // namespace korva::test::key_delivery_scenario
