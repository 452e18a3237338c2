// The encoder tool run as a user runs it: pictures in, audio out, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "signal_probe.h"
#include "support/test_support.h"

namespace korva::dsp {
namespace {

const std::filesystem::path encoder = std::filesystem::path(KORVA_BIN_DIR) / "korva-encode";

class KorvaEncode : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(encoder)) {
      GTEST_SKIP() << "build the korva-encode target first";
    }
  }

  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }

  // Runs the tool with the arguments (already quoted where needed); returns the exit status.
  int run(const std::string& arguments) const {
    const std::string command = encoder.string() + " " + arguments + " 2> " + at("stderr.txt").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string errorText() const { return test::readFileText(at("stderr.txt")); }

  // Raw signed 16-bit little-endian samples as floats.
  std::vector<float> readRaw(const std::string& name) const {
    const std::vector<std::uint8_t> bytes = test::readFileBytes(at(name));
    std::vector<float> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto value = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
      samples.push_back(static_cast<float>(value) / 32767.0f);
    }
    return samples;
  }

  // A binary PGM of 16 levels: four bands 0, 5, 10, 15 across, `rows` rows.
  void writeBandsPgm(const std::string& name, int rows) const {
    std::string text = "P5\n# bands\n8 " + std::to_string(rows) + "\n15\n";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    for (int row = 0; row < rows; ++row) {
      for (const int level : {0, 0, 5, 5, 10, 10, 15, 15}) bytes.push_back(static_cast<std::uint8_t>(level));
    }
    test::writeFileBytes(at(name), bytes);
  }

  test::ScratchDir scratch_;
};

constexpr const char* shortBroadcast = "--rate 8000 --start 0.5 --phasing-lines 2 --stop 0.5 --black-tail 0.5";

// A PGM sent to standard output: the length is the whole broadcast, and in the picture each
// quarter of the line carries the frequency of its gray level.
TEST_F(KorvaEncode, WritesRawSamplesOfTheBroadcastToStandardOutput) {
  writeBandsPgm("bands.pgm", 2);
  ASSERT_EQ(run(std::string(shortBroadcast) + " " + at("bands.pgm").string() + " - > " + at("out.raw").string()), 0)
      << errorText();
  const std::vector<float> samples = readRaw("out.raw");
  // 0.5 s start tone, 3 lines of phasing, 4 picture lines (IOC 576), 0.5 + 0.5 s at the end.
  const double line = 0.5;
  ASSERT_EQ(samples.size(), static_cast<std::size_t>((0.5 + 3 * line + 4 * line + 1.0) * 8000));
  const std::vector<double> crossings = probe::zeroCrossings(samples, 8000.0);
  const double pictureBegin = 0.5 + 3 * line;
  const double expected[] = {1500.0, 1500.0 + 800.0 / 3.0, 1500.0 + 1600.0 / 3.0, 2300.0};
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double begin = pictureBegin + line * (quarter + 0.1) / 4.0;
    const double end = pictureBegin + line * (quarter + 0.9) / 4.0;
    EXPECT_NEAR(probe::meanFrequency(crossings, begin, end), expected[quarter], 2.0) << "quarter " << quarter;
  }
}

// --repeat sends the same broadcast again; noise with the same seed is the same noise, and a
// different seed gives different noise.
TEST_F(KorvaEncode, RepeatsBroadcastsAndSeedsItsNoise) {
  writeBandsPgm("bands.pgm", 1);
  const std::string input = at("bands.pgm").string();
  ASSERT_EQ(run(std::string(shortBroadcast) + " " + input + " - > " + at("one.raw").string()), 0) << errorText();
  ASSERT_EQ(run(std::string(shortBroadcast) + " --repeat 2 " + input + " - > " + at("two.raw").string()), 0);
  const std::vector<float> one = readRaw("one.raw");
  const std::vector<float> two = readRaw("two.raw");
  ASSERT_EQ(two.size(), 2 * one.size());
  EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));

  const std::string noisy = std::string(shortBroadcast) + " --noise 10 " + input + " - > ";
  ASSERT_EQ(run(noisy + at("a.raw").string() + " --seed 7"), 0) << errorText();
  ASSERT_EQ(run(noisy + at("b.raw").string() + " --seed 7"), 0);
  ASSERT_EQ(run(noisy + at("c.raw").string() + " --seed 8"), 0);
  EXPECT_EQ(readRaw("a.raw"), readRaw("b.raw"));
  EXPECT_NE(readRaw("a.raw"), readRaw("c.raw"));

  // The whole channel too, and it keeps the broadcast's length.
  const std::string channel = std::string(shortBroadcast) + " --noise 10 --fading poor --clicks 20 --click-level 15 " +
                              input + " - > ";
  ASSERT_EQ(run(channel + at("d.raw").string() + " --seed 7"), 0) << errorText();
  ASSERT_EQ(run(channel + at("e.raw").string() + " --seed 7"), 0);
  EXPECT_EQ(readRaw("d.raw"), readRaw("e.raw"));
  EXPECT_EQ(readRaw("d.raw").size(), one.size());
}

// PNG through libpng (an RGB picture turned to gray), audio files by extension.
TEST_F(KorvaEncode, ReadsPngAndWritesTheFormatTheNameAsksFor) {
  // 3 x 1 RGB: black, middle gray, white.
  test::writeFileBytes(
      at("three.png"),
      {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
       0x03, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x94, 0x82, 0x83, 0xe3, 0x00, 0x00, 0x00, 0x12, 0x49,
       0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x60, 0x68, 0x68, 0x68, 0xf8, 0xff, 0xff, 0x3f, 0x00, 0x0d, 0x84,
       0x04, 0x7e, 0x56, 0x4d, 0xb2, 0xc1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82});
  const std::string options = "--rate 8000 --start 0 --phasing-lines 0 --stop 0 --black-tail 0 --ioc 288 ";
  ASSERT_EQ(run(options + at("three.png").string() + " - > " + at("three.raw").string()), 0) << errorText();
  const std::vector<float> samples = readRaw("three.raw");
  ASSERT_EQ(samples.size(), 4000u);  // one line at 120 LPM
  const std::vector<double> crossings = probe::zeroCrossings(samples, 8000.0);
  EXPECT_NEAR(probe::meanFrequency(crossings, 0.02, 0.15), 1500.0, 2.0);
  EXPECT_NEAR(probe::meanFrequency(crossings, 0.19, 0.31), 1500.0 + 800.0 * 128.0 / 255.0, 4.0);
  EXPECT_NEAR(probe::meanFrequency(crossings, 0.35, 0.48), 2300.0, 2.0);

  ASSERT_EQ(run(options + at("three.png").string() + " " + at("three.wav").string()), 0) << errorText();
  const std::vector<std::uint8_t> wav = test::readFileBytes(at("three.wav"));
  ASSERT_GE(wav.size(), 44u + 2 * 4000u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  ASSERT_EQ(run(options + at("three.png").string() + " " + at("three.FLAC").string()), 0) << errorText();
  const std::vector<std::uint8_t> flac = test::readFileBytes(at("three.FLAC"));
  ASSERT_GE(flac.size(), 4u);
  EXPECT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
}

// Bad usage exits with 2, a picture or audio file that cannot be read or written with 1; the
// message names the problem, and no partial output is left behind.
TEST_F(KorvaEncode, ExitStatusTellsUsageFromInputOutputFailures) {
  writeBandsPgm("bands.pgm", 1);
  test::writeFileBytes(at("text.png"), {'h', 'e', 'l', 'l', 'o'});
  const std::string pgm = at("bands.pgm").string();
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"--lpm 100 " + pgm + " x.wav", 2, "60, 90, 120, 180, 240"},
      {"--ioc 352 " + pgm + " x.wav", 2, "288 or 576"},
      {"--rate 5000 " + pgm + " x.wav", 2, "sample rate"},
      {"--noise loud " + pgm + " x.wav", 2, "not a number"},
      {"--fading bad " + pgm + " x.wav", 2, "good, moderate or poor"},
      {"--clicks -1 " + pgm + " x.wav", 2, "outside 0 .. 1000"},
      {"--bogus 1 " + pgm + " x.wav", 2, "unknown option --bogus"},
      {pgm, 2, "INPUT and OUTPUT"},
      {pgm + " " + at("out.xyz").string(), 2, "audio format"},
      {at("missing.pgm").string() + " " + at("out.wav").string(), 1, "cannot open"},
      {at("text.png").string() + " " + at("out.wav").string(), 1, "not a PNG or PGM"},
      {pgm + " " + at("no/such/folder/out.wav").string(), 1, "cannot write"},
      {"--rate 11025 " + pgm + " " + at("out.opus").string(), 1, "cannot write"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.arguments), c.status) << c.arguments;
    EXPECT_NE(errorText().find(c.message), std::string::npos) << c.arguments << ": " << errorText();
  }
  EXPECT_FALSE(std::filesystem::exists(at("out.wav")));
  EXPECT_FALSE(std::filesystem::exists(at("out.opus")));
  EXPECT_EQ(run("--help > " + at("help.txt").string()), 0);
  EXPECT_NE(test::readFileText(at("help.txt")).find("Usage: korva-encode"), std::string::npos);
}

}  // namespace
}  // namespace korva::dsp
