#include "dsp/fax_modulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "signal_probe.h"

namespace korva::dsp {
namespace {

GrayPicture uniformPicture(std::size_t width, std::size_t height, std::uint8_t maxLevel,
                           std::uint8_t (*levelAt)(std::size_t column, std::size_t row, std::size_t width)) {
  GrayPicture picture;
  picture.width = width;
  picture.height = height;
  picture.maxLevel = maxLevel;
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      picture.pixels.push_back(levelAt(column, row, width));
    }
  }
  return picture;
}

// White left half, black right half: every line starts with a black-to-white switch.
GrayPicture halfWhitePicture(std::size_t height) {
  return uniformPicture(640, height, 255, [](std::size_t column, std::size_t, std::size_t width) -> std::uint8_t {
    return column < width / 2 ? 255 : 0;
  });
}

BroadcastOptions pictureOnly(double sampleRate, int linesPerMinute) {
  BroadcastOptions options;
  options.sampleRate = sampleRate;
  options.linesPerMinute = linesPerMinute;
  options.leadSilenceSeconds = 0.0;
  options.startToneSeconds = 0.0;
  options.phasingLines = 0;
  options.stopToneSeconds = 0.0;
  options.blackTailSeconds = 0.0;
  return options;
}

// Zero crossings of the part of `samples` between two instants, in seconds from sample 0.
std::vector<double> crossingsBetween(const std::vector<float>& samples, double rate, double begin, double end) {
  const auto first = static_cast<std::size_t>(std::max(0.0, begin * rate));
  const auto last = std::min(samples.size(), static_cast<std::size_t>(end * rate));
  std::vector<double> crossings = probe::zeroCrossings(std::span(samples).subspan(first, last - first), rate);
  for (double& t : crossings) t += static_cast<double>(first) / rate;
  return crossings;
}

struct LineTimingCase {
  int linesPerMinute;
  double sampleRate;
  double timingErrorPpm;
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const LineTimingCase& c, std::ostream* out) {
  *out << c.linesPerMinute << " LPM at " << c.sampleRate << " Hz, clock error " << c.timingErrorPpm << " ppm";
}

class LineTiming : public testing::TestWithParam<LineTimingCase> {};

// The start of every scan line is located in the audio (the black-to-white switch, found to
// a fraction of a microsecond from the tone's phase on both sides). The line period fitted
// through them is the nominal one, clock error included, to 1 ppm, and no line is off its
// place on the grid by more than a small fraction of a sample.
TEST_P(LineTiming, LinePeriodIsExactAndLinesDoNotDrift) {
  const LineTimingCase c = GetParam();
  BroadcastOptions options = pictureOnly(c.sampleRate, c.linesPerMinute);
  options.lineTimingErrorPpm = c.timingErrorPpm;
  options.leadSilenceSeconds = 0.3;
  const std::size_t rows = 30;
  const std::vector<float> samples = modulateBroadcast(halfWhitePicture(rows), options);
  const std::vector<double> crossings = probe::zeroCrossings(samples, c.sampleRate);

  const double period = 60.0 / c.linesPerMinute * (1.0 + c.timingErrorPpm * 1e-6);
  const double pictureBegin = 0.3;
  const std::size_t scanLines = rows * 2;  // IOC 576: two scan lines per row
  std::vector<double> lineNumbers, starts;
  for (std::size_t line = 1; line < scanLines; ++line) {
    const double nominal = pictureBegin + static_cast<double>(line) * period;
    lineNumbers.push_back(static_cast<double>(line));
    starts.push_back(probe::locateSwitch(crossings, nominal, 0.005));
  }
  const double slope = probe::fitLine(lineNumbers, starts).second;
  EXPECT_NEAR(slope / period, 1.0, 1e-6);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    EXPECT_NEAR(starts[i], pictureBegin + lineNumbers[i] * period, 0.05 / c.sampleRate) << "line " << lineNumbers[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LineTiming,
                         testing::Values(LineTimingCase{60, 11025.0, 0.0}, LineTimingCase{90, 11025.0, 0.0},
                                         LineTimingCase{120, 11025.0, 0.0}, LineTimingCase{180, 11025.0, 0.0},
                                         LineTimingCase{240, 11025.0, 0.0}, LineTimingCase{240, 8000.0, 0.0},
                                         LineTimingCase{120, 48000.0, 0.0}, LineTimingCase{120, 11025.0, 50.0}),
                         [](const auto& testCase) {
                           return std::to_string(testCase.param.linesPerMinute) + "lpm_" +
                                  std::to_string(static_cast<int>(testCase.param.sampleRate)) +
                                  (testCase.param.timingErrorPpm != 0 ? "_50ppm_slow" : "");
                         });

// A full 13-minute broadcast with start tone and phasing: the first and the last picture line
// start where the options put them, so nothing accumulates over 1560 lines.
TEST(FaxModulator, ThirteenMinuteBroadcastKeepsItsLastLineInPlace) {
  const double rate = 11025.0;
  BroadcastOptions options;  // 120 LPM, IOC 576, 5 s start tone, 20 phasing lines + 1
  options.sampleRate = rate;
  const std::size_t rows = 780;
  const std::vector<float> samples = modulateBroadcast(halfWhitePicture(rows), options);
  const double period = 0.5;
  const double pictureBegin = 5.0 + 21 * period;
  EXPECT_NEAR(static_cast<double>(samples.size()) / rate, pictureBegin + 1560 * period + 5.0 + 10.0, 1.0 / rate);

  for (const std::size_t line : {std::size_t{1}, std::size_t{1559}}) {
    const double nominal = pictureBegin + static_cast<double>(line) * period;
    const std::vector<double> crossings = crossingsBetween(samples, rate, nominal - 0.01, nominal + 0.01);
    EXPECT_NEAR(probe::locateSwitch(crossings, nominal, 0.005), nominal, 2e-6) << "line " << line;
  }
}

struct StartStopToneCase {
  int indexOfCooperation;
  double startAlternationHz;
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const StartStopToneCase& c, std::ostream* out) {
  *out << "IOC " << c.indexOfCooperation;
}

class StartAndStopTones : public testing::TestWithParam<StartStopToneCase> {};

// Start tone from the index of cooperation and the 450 Hz stop tone: black/white switching
// at that rate between the black and white frequencies.
TEST_P(StartAndStopTones, AlternateAtTheirRates) {
  const StartStopToneCase c = GetParam();
  // A high rate, so that single half cycles are measured to a fraction of a hertz.
  const double rate = 48000.0;
  BroadcastOptions options;
  options.sampleRate = rate;
  options.indexOfCooperation = c.indexOfCooperation;
  options.startToneSeconds = 3.0;
  options.phasingLines = 2;
  options.stopToneSeconds = 3.0;
  options.blackTailSeconds = 1.0;
  const GrayPicture picture = halfWhitePicture(2);
  const std::vector<float> samples = modulateBroadcast(picture, options);
  const std::vector<double> crossings = probe::zeroCrossings(samples, rate);

  // Start tone, 2 + 1 phasing lines, then 2 rows of IOC / 288 scan lines each.
  const int scanLinesPerRow = c.indexOfCooperation / 288;
  const double stopBegin = 3.0 + 3 * 0.5 + 2 * scanLinesPerRow * 0.5;
  const struct {
    double begin;
    double alternationHz;
  } segments[] = {{0.0, c.startAlternationHz}, {stopBegin, 450.0}};
  for (const auto& segment : segments) {
    const std::span<const double> inside = probe::crossingsIn(crossings, segment.begin + 0.1, segment.begin + 2.9);
    const std::vector<double> transitions = probe::frequencyTransitions(inside, 1900.0);
    const double span = transitions.back() - transitions.front();
    EXPECT_NEAR((static_cast<double>(transitions.size()) - 1.0) / span, 2.0 * segment.alternationHz,
                0.002 * segment.alternationHz)
        << "segment at " << segment.begin;
    // Between the switches the tone is the black or the white frequency.
    std::vector<double> half;
    for (std::size_t i = 1; i < inside.size(); ++i) half.push_back(0.5 / (inside[i] - inside[i - 1]));
    std::sort(half.begin(), half.end());
    EXPECT_NEAR(half[half.size() / 10], 1500.0, 2.0);
    EXPECT_NEAR(half[half.size() * 9 / 10], 2300.0, 2.0);
  }
  // Steady black after the stop tone.
  EXPECT_NEAR(probe::meanFrequency(crossings, stopBegin + 3.1, stopBegin + 3.9), 1500.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Table, StartAndStopTones, testing::Values(StartStopToneCase{576, 300.0}, StartStopToneCase{288, 675.0}),
                         [](const auto& testCase) {
                           return "ioc" + std::to_string(testCase.param.indexOfCooperation);
                         });

double levelFromFrequency(double frequency, double black, double white, double maxLevel) {
  return (frequency - black) / (white - black) * maxLevel;
}

// Sixteen bands of gray 0..15 across a 640-pixel line: each band's mean frequency maps back
// to its level, on the linear scale from black to white.
TEST(FaxModulator, SendsTheGrayLevelsOfThePicture) {
  const double rate = 11025.0;
  const GrayPicture picture = uniformPicture(
      640, 2, 15, [](std::size_t column, std::size_t, std::size_t) { return static_cast<std::uint8_t>(column / 40); });
  const BroadcastOptions options = pictureOnly(rate, 120);
  const std::vector<float> samples = modulateBroadcast(picture, options);
  const std::vector<double> crossings = probe::zeroCrossings(samples, rate);
  const double line = 0.5;
  for (int level = 0; level < 16; ++level) {
    // Second scan line, middle 80 % of the band.
    const double begin = line + (level + 0.1) / 16.0 * line;
    const double end = line + (level + 0.9) / 16.0 * line;
    const double frequency = probe::meanFrequency(crossings, begin, end);
    EXPECT_NEAR(levelFromFrequency(frequency, 1500.0, 2300.0, 15.0), level, 0.05) << "band " << level;
  }
}

// Any width is spread over the line; 8-bit levels scale to the same frequency range; a
// frequency offset moves every tone; the rows of an IOC 576 picture are each sent twice.
TEST(FaxModulator, SpreadsAnyWidthOverTheLineAndRepeatsRowsForTheIndex) {
  const double rate = 11025.0;
  const GrayPicture picture = uniformPicture(3, 2, 255, [](std::size_t column, std::size_t row, std::size_t) {
    constexpr std::uint8_t levels[2][3] = {{0, 128, 255}, {255, 0, 128}};
    return levels[row][column];
  });
  BroadcastOptions options = pictureOnly(rate, 120);
  options.frequencyOffsetHz = 100.0;
  const std::vector<float> samples = modulateBroadcast(picture, options);
  const std::vector<double> crossings = probe::zeroCrossings(samples, rate);
  const double line = 0.5;
  const double expected[2][3] = {{1600.0, 1600.0 + 800.0 * 128.0 / 255.0, 2400.0},
                                 {2400.0, 1600.0, 1600.0 + 800.0 * 128.0 / 255.0}};
  for (int scanLine = 0; scanLine < 4; ++scanLine) {
    for (int third = 0; third < 3; ++third) {
      const double begin = line * (scanLine + (third + 0.1) / 3.0);
      const double end = line * (scanLine + (third + 0.9) / 3.0);
      EXPECT_NEAR(probe::meanFrequency(crossings, begin, end), expected[scanLine / 2][third], 0.5)
          << "scan line " << scanLine << ", third " << third;
    }
  }
}

// Phasing lines are black with a white pulse of 5 % centred on the line start, then one white
// line, then the picture.
TEST(FaxModulator, PhasingLinesCarryAWhitePulseAroundTheLineStart) {
  const double rate = 11025.0;
  BroadcastOptions options = pictureOnly(rate, 120);
  options.startToneSeconds = 1.0;
  options.phasingLines = 6;
  const GrayPicture black =
      uniformPicture(640, 1, 255, [](std::size_t, std::size_t, std::size_t) { return std::uint8_t{0}; });
  const std::vector<float> samples = modulateBroadcast(black, options);
  const std::vector<double> crossings = probe::zeroCrossings(samples, rate);
  const double line = 0.5;
  const double phasingBegin = 1.0;
  const double halfPulse = 0.025 * line;
  for (int k = 1; k < 6; ++k) {
    const double start = phasingBegin + k * line;
    EXPECT_NEAR(probe::locateSwitch(crossings, start - halfPulse, 0.004), start - halfPulse, 2e-6) << "line " << k;
    EXPECT_NEAR(probe::locateSwitch(crossings, start + halfPulse, 0.004), start + halfPulse, 2e-6) << "line " << k;
    EXPECT_NEAR(probe::meanFrequency(crossings, start + 2 * halfPulse, start + line - 2 * halfPulse), 1500.0, 0.5);
  }
  const double endLine = phasingBegin + 6 * line;
  EXPECT_NEAR(probe::meanFrequency(crossings, endLine + 0.01, endLine + line - 0.01), 2300.0, 0.5);
  // The picture (all black here) starts right after the white line.
  EXPECT_NEAR(probe::locateSwitch(crossings, endLine + line, 0.004), endLine + line, 2e-6);
}

// Silence is silence, and the lead and trailing parts are where the options put them.
TEST(FaxModulator, LeadAndTailSilenceAreQuiet) {
  const double rate = 8000.0;
  BroadcastOptions options = pictureOnly(rate, 120);
  options.leadSilenceSeconds = 0.5;
  options.silenceTailSeconds = 0.25;
  const GrayPicture picture = halfWhitePicture(1);
  const std::vector<float> samples = modulateBroadcast(picture, options);
  ASSERT_EQ(samples.size(), static_cast<std::size_t>((0.5 + 1.0 + 0.25) * rate));
  const auto quiet = [](auto first, auto last) { return std::all_of(first, last, [](float s) { return s == 0.0f; }); };
  EXPECT_TRUE(quiet(samples.begin(), samples.begin() + 4000));
  EXPECT_TRUE(quiet(samples.end() - 2000, samples.end()));
  const float loudest = *std::max_element(samples.begin() + 4000, samples.end() - 2000);
  EXPECT_NEAR(loudest, options.amplitude, 0.01f);
}

// Streaming: any block sizes give the samples of the one-buffer call, and reset() replays.
TEST(FaxModulator, GeneratesTheSameSamplesInAnyBlockSize) {
  BroadcastOptions options;
  options.sampleRate = 8000.0;
  options.startToneSeconds = 0.5;
  options.phasingLines = 2;
  options.stopToneSeconds = 0.5;
  options.blackTailSeconds = 0.5;
  const GrayPicture picture = halfWhitePicture(2);
  const std::vector<float> whole = modulateBroadcast(picture, options);

  FaxModulator modulator(picture, options);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> pieces;
    std::vector<float> block(777);
    while (const std::size_t count = modulator.generate(block)) {
      pieces.insert(pieces.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_EQ(pieces, whole) << "pass " << pass;
    EXPECT_EQ(modulator.remainingSamples(), 0u);
    modulator.reset();
  }
}

TEST(FaxModulator, ReportsOptionsOutOfRange) {
  EXPECT_EQ(checkBroadcastOptions(BroadcastOptions{}), "");
  BroadcastOptions options;
  options.indexOfCooperation = 500;
  EXPECT_NE(checkBroadcastOptions(options).find("288"), std::string::npos);
  options = {};
  options.sampleRate = std::nan("");
  EXPECT_NE(checkBroadcastOptions(options).find("sample rate"), std::string::npos);
}

}  // namespace
}  // namespace korva::dsp
