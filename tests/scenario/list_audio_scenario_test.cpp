// korva --list-audio through the real binary, on SDL's dummy sound driver: every line it
// prints is a source that --com1 takes and opens; without audio it says why in one line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "host/signal/signal_spec.h"
#include "support/korva_run.h"

namespace korva::test::list_audio_scenario {
namespace {

// What one run of the listing left behind. exitCode stays -1 when the pipe could not be opened or
// the shell did not exit normally.
struct Listing {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Listing listAudio(const KorvaFolder& folder, const std::string& driver) {
  const std::string errPath = (folder.path() / "list.err").string();
  // The driver is set for this one command only. A pipe from popen carries standard output alone,
  // so standard error goes to a file and the two can be checked apart.
  const std::string command = "cd '" + folder.path().string() + "' && SDL_AUDIODRIVER=" + driver +
                              " ./korva --list-audio 2>'" + errPath + "'";
  Listing listing;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return listing;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) listing.out.append(buffer.data(), got);
  // pclose waits for the shell to end, so list.err is complete when it is read below. It returns a
  // wait status, not the exit code: an exit with 1 arrives as 256 on Linux.
  const int status = pclose(pipe);
  listing.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  listing.err = readFileText(errPath);
  return listing;
}

TEST(ListAudio, EveryLineIsASourceThatComOneOpens) {
  KorvaFolder folder;
  const Listing listing = listAudio(folder, "dummy");
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_EQ(listing.err, "");
  std::istringstream lines(listing.out);
  std::vector<std::string> sources;
  for (std::string line; std::getline(lines, line);) sources.push_back(line);
  ASSERT_FALSE(sources.empty());
  // getline also accepts a last line without its newline, so the loop above would not notice one.
  ASSERT_EQ(listing.out.back(), '\n');
  for (const std::string& source : sources) {
    std::string error;
    const auto parsed = host::parseSignalSpec(source, error);
    ASSERT_TRUE(parsed) << source << ": " << error;
    EXPECT_EQ(parsed->kind, host::SignalKind::Audio) << source;
    // The target with its prefix put back must give the printed line exactly.
    EXPECT_EQ("audio:" + parsed->target, source);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const KorvaRun run = folder.run("KEY Q\n", {"--com1", source});
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(run.exitCode, 0) << source << ": " << run.output;
  }
}

TEST(ListAudio, WithoutAudioSaysWhyInOneLine) {
  KorvaFolder folder;
  const Listing listing = listAudio(folder, "no-such-driver");
  EXPECT_EQ(listing.exitCode, 1);
  EXPECT_EQ(listing.out, "");
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(listing.err.rfind("korva: no sound card can be used: ", 0), 0u) << listing.err;
  // The first newline is also the last character: exactly one line. Empty text would pass here, as
  // both sides become npos, but fails the prefix check above.
  EXPECT_EQ(listing.err.find('\n'), listing.err.size() - 1) << listing.err;
}

}  // namespace
}  // namespace korva::test::list_audio_scenario
