// The SDL module beside the binary: a headless run never needs it; the window, the sound card
// and the list of capture devices each say, in one line, that it cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/korva_run.h"

namespace korva::test::sdl_module_scenario {
namespace {

struct NeedsModule {
  const char* arguments;
  const char* says;
};

class WithoutSdlModule : public testing::Test {
 protected:
  WithoutSdlModule() { std::filesystem::remove(folder.path() / "korva_sdl.so"); }
  KorvaFolder folder;
};

TEST_F(WithoutSdlModule, AHeadlessRunReachesTheMenuAndQuits) {
  const KorvaRun run = folder.run("WAIT 1000\nSNAP menu\nKEY Q\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(folder.snapshot("menu").find("Capture image"), std::string::npos);
}

TEST_F(WithoutSdlModule, WhatNeedsItSaysSoInOneLine) {
  const NeedsModule cases[] = {
      {"", "korva: cannot open a window: "},
      {"--headless --keys script.keys --com1 audio", "korva: cannot open the signal source audio for COM1: "},
      {"--list-audio", "korva: no sound card can be used: "},
  };
  std::ofstream(folder.path() / "script.keys") << "KEY Q\n";
  for (const NeedsModule& needs : cases) {
    const KorvaRun run = folder.runShell(std::string("./korva ") + needs.arguments);
    EXPECT_NE(run.exitCode, 0) << needs.arguments;
    EXPECT_EQ(run.output.rfind(needs.says, 0), 0u) << needs.arguments << ": " << run.output;
    const std::string firstLine = run.output.substr(0, run.output.find('\n'));
    EXPECT_NE(firstLine.find("korva_sdl.so"), std::string::npos) << needs.arguments << ": " << run.output;
  }
}

}  // namespace
}  // namespace korva::test::sdl_module_scenario
