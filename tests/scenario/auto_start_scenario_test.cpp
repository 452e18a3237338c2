// AutoStart through the real program: the set-up screen filled from the keys, a recording of
// broadcasts in a row on COM1, the start tone found, the phasing waited out, each picture
// saved under its numbered name and compared with its own source, and the program ending by
// itself when the run is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "dsp/fax_modulator.h"
#include "dsp/gaussian_noise.h"
#include "dsp/hf_channel.h"
#include "support/gray_levels.h"
#include "support/korva_run.h"

namespace korva::test::auto_start_scenario {
namespace {

constexpr int kWidth = 640;
constexpr int kRows = 60;
constexpr int kBandTop = 20;  // black rows 20..23 mark the vertical place
constexpr int kBandRows = 4;
constexpr int kBarWidth = 8;
constexpr double kSampleRate = 11025;
constexpr double kCountsPerSecond = 2386364.0;

// Settings record offsets.
constexpr std::size_t kDisplayTypeAt = 0;
constexpr std::size_t kAdapterAt = 1;
constexpr std::size_t kIocFactorAt = 16;
constexpr std::size_t kLineRateAt = 86;

// Picture `n` of a run: sixteen gray steps across the line, the black band, and a black bar
// whose place tells the pictures apart. Gray 0..255. Picture kChart is like a weather chart
// instead: white, with thin black isobars winding across it, the band and picture 0's bar.
constexpr int kChart = 9;
int barOf(int n) {
  return 120 + 160 * (n == kChart ? 0 : n);
}
std::uint8_t sourceGray(int n, int x, int y) {
  if (y >= kBandTop && y < kBandTop + kBandRows) return 0;
  if (x >= barOf(n) && x < barOf(n) + kBarWidth) return 0;
  if (n == kChart) {
    const double isobar = std::fmod(y - 3.0 * std::sin(x / 25.0), 14.0);
    return isobar >= 6 && isobar < 7 ? 0 : 255;
  }
  return static_cast<std::uint8_t>(17 * ((x * 16) / kWidth));
}


// The receiver's line in timer counts at each rate with the default settings (1864 counts a
// pixel and 260 a line at 120 LPM; the other rates take p/q of that line, with the counts the
// pixel clock's division drops put back into the line), as the program derives it.
struct Timing {
  int lpm;
  std::uint8_t rateCode;
  double lineCounts;
};
Timing timingFor(int lpm) {
  switch (lpm) {
    case 60: return {60, 0, 640.0 * 3728 + 520};
    case 90: return {90, 1, 640.0 * 2485 + 559};
    case 180: return {180, 3, 640.0 * 1242 + 599};
    case 240: return {240, 4, 640.0 * 932 + 130};
    default: return {120, 2, 640.0 * 1864 + 260};
  }
}
// The transmitter's clock is set to the receiver's line, so that no slant hides the place
// where reception started.
double receiverPpm(const Timing& t) {
  return (t.lineCounts / (kCountsPerSecond * 60.0 / t.lpm) - 1.0) * 1e6;
}

// The broadcasts one after another, as one recording: 16-bit mono WAV.
// With `snrDb` above 0, white noise at that SNR within the demodulator's band, the tone
// lowered so that the noise peaks fit, as korva-encode --noise does.
// With `fading`, the broadcast goes through that short-wave channel with its noise at `snrDb`
// instead, as korva-encode --fading does. Broadcast n takes the noise and fading of `seed` + n
// and sends picture `first` + n.
void writeRecording(const std::filesystem::path& path, const Timing& timing, int ioc, int pictures, double leadSeconds,
                    double snrDb = 0, dsp::Fading fading = dsp::Fading::none, std::uint64_t seed = 1, int first = 0) {
  std::vector<float> audio;
  const bool faded = fading != dsp::Fading::none;
  const double perUnit =
      snrDb > 0 && !faded ? dsp::noiseSigmaForSnr(0.5, snrDb, dsp::faxBandHighHz - dsp::faxBandLowHz, kSampleRate) : 0;
  dsp::HfChannelOptions channel;
  channel.sampleRate = kSampleRate;
  channel.fading = fading;
  channel.snrDb = snrDb;
  const float amplitude = faded       ? static_cast<float>(std::min(0.5, 0.95 / dsp::HfChannel::peakFactor(channel)))
                          : snrDb > 0 ? static_cast<float>(std::min(0.5, 0.95 / (1.0 + 4.0 * perUnit)))
                                      : 0.5f;
  channel.signalPower = static_cast<double>(amplitude) * amplitude / 2.0;
  for (int n = 0; n < pictures; ++n) {
    dsp::GrayPicture picture{kWidth, kRows, 255, {}};
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) picture.pixels.push_back(sourceGray(first + n, x, y));
    }
    dsp::BroadcastOptions options;
    options.sampleRate = kSampleRate;
    options.linesPerMinute = timing.lpm;
    options.indexOfCooperation = ioc;
    options.lineTimingErrorPpm = receiverPpm(timing);
    options.leadSilenceSeconds = leadSeconds;
    options.startToneHz = 300;  // what AutoStart listens for, at both IOCs
    options.phasingLines = 20;
    options.amplitude = amplitude;
    std::vector<float> one = dsp::modulateBroadcast(picture, options);
    if (faded) {
      channel.seed = seed + static_cast<std::uint64_t>(n);
      dsp::HfChannel through(channel);
      one.resize(one.size() + through.delaySamples());
      through.process(one);
      one.erase(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(through.delaySamples()));
    } else if (snrDb > 0) {
      dsp::GaussianNoise(seed + static_cast<std::uint64_t>(n)).addTo(one, perUnit * amplitude);
    }
    audio.insert(audio.end(), one.begin(), one.end());
  }
  std::ofstream out(path, std::ios::binary);
  const auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&out](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const auto dataBytes = static_cast<std::uint32_t>(audio.size() * 2);
  out.write("RIFF", 4);
  put32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(kSampleRate));
  put32(static_cast<std::uint32_t>(kSampleRate * 2));
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(dataBytes);
  for (const float s : audio) put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
}

void writeSettings(KorvaFolder& folder, const Timing& timing, int ioc) {
  ASSERT_EQ(folder.run("").exitCode, 3);  // writes the default settings
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  settings[kAdapterAt] = 3;  // VGA
  settings[kDisplayTypeAt] = 3;
  settings[kIocFactorAt] = static_cast<std::uint8_t>(ioc / 288);
  settings[kIocFactorAt + 1] = 0;
  settings[kLineRateAt] = timing.rateCode;
  writeFileBytes(folder.path() / "KORVA.DAT", settings);
}

// The set-up screen's keys: entry 1 any date (month 1, day 1, year -1), any time (hour -1),
// `pictures` pictures under `stem`; then "quit when done" as asked, and S.
std::string setUpKeys(int pictures, const std::string& stem, bool quitWhenDone) {
  std::string keys = "KEY A\n";
  for (const char* value : {"1", "1", "-1", "-1"}) keys += std::string("KEY Enter\nTYPE ") + value + "\nKEY Enter\n";
  keys += "KEY Right\nKEY Enter\nTYPE " + std::to_string(pictures) + "\nKEY Enter\n";
  keys += "KEY Enter\nTYPE " + stem + "\nKEY Enter\n";
  if (quitWhenDone) keys += "KEY Down x6\nKEY Space\n";
  return keys + "KEY S\n";
}

// Mean level error of picture `n` of the run against the received rows from `top` on, read
// `shift` pixels to the right; the band rows are left out (they fix the vertical place).
double pictureError(const FaxPicture& picture, int n, int shift, int top = 0) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < kRows; ++y) {
    if (y >= kBandTop && y < kBandTop + kBandRows) continue;
    const auto& row = picture.rows.at(static_cast<std::size_t>(y + top));
    for (int x = 12; x < kWidth - 12; ++x) {
      sum += std::abs(row[static_cast<std::size_t>(x + shift)] - expectedLevel(sourceGray(n, x, y)));
      ++count;
    }
  }
  return sum / count;
}

// How far right (-12..12 pixels) the receiver put picture `n`: the shift that fits best.
int bestShift(const FaxPicture& picture, int n, int top = 0) {
  int best = 0;
  for (int shift = -12; shift <= 12; ++shift) {
    if (pictureError(picture, n, shift, top) < pictureError(picture, n, best, top)) best = shift;
  }
  return best;
}

double rowMean(const FaxPicture& picture, int y) {
  const auto& row = picture.rows.at(static_cast<std::size_t>(y));
  return std::accumulate(row.begin(), row.end(), 0.0) / kWidth;
}

// The picture's first row in noise so strong that black reads as mid gray: the row from which
// four rows are darkest against the four above and the four below them, less the band's row.
int bandTop(const FaxPicture& picture) {
  int best = -1;
  double bestContrast = 0;
  for (int y = 0; y + kBandTop + kBandRows + 4 <= static_cast<int>(picture.rows.size()) && y <= 20; ++y) {
    double contrast = 0;
    for (int r = 0; r < kBandRows; ++r) {
      contrast += rowMean(picture, y + kBandTop - 4 + r) + rowMean(picture, y + kBandTop + kBandRows + r) -
                  2 * rowMean(picture, y + kBandTop + r);
    }
    if (contrast > bestContrast) {
      bestContrast = contrast;
      best = y;
    }
  }
  return best;
}

// How far right (-12..12 pixels) the receiver put picture `n`, from the picture's edges: the
// shift at which the steps across the mean of its rows match the source's best.
int edgeShift(const FaxPicture& picture, int n, int top) {
  std::vector<double> received(kWidth, 0.0);
  std::vector<double> sent(kWidth, 0.0);
  for (int y = 0; y < kRows; ++y) {
    if (y >= kBandTop && y < kBandTop + kBandRows) continue;
    for (int x = 0; x < kWidth; ++x) {
      received[static_cast<std::size_t>(x)] +=
          picture.rows.at(static_cast<std::size_t>(y + top))[static_cast<std::size_t>(x)];
      sent[static_cast<std::size_t>(x)] += expectedLevel(sourceGray(n, x, y));
    }
  }
  int best = 0;
  double bestMatch = -1e300;
  for (int shift = -12; shift <= 12; ++shift) {
    double match = 0;
    for (int x = 14; x < kWidth - 14; ++x) {
      const auto at = static_cast<std::size_t>(x);
      const auto there = static_cast<std::size_t>(x + shift);
      match += (received[there + 1] - received[there]) * (sent[at + 1] - sent[at]);
    }
    if (match > bestMatch) {
      bestMatch = match;
      best = shift;
    }
  }
  return best;
}

void expectBandInPlace(const FaxPicture& picture, const std::string& what) {
  for (int y = kBandTop - 1; y <= kBandTop + kBandRows; ++y) {
    const bool band = y >= kBandTop && y < kBandTop + kBandRows;
    if (band) {
      EXPECT_LT(rowMean(picture, y), 3.0) << what << " row " << y;
    } else {
      EXPECT_GT(rowMean(picture, y), 6.0) << what << " row " << y;
    }
  }
}

// Each broadcast: 20 s of silence, so that AutoStart switched on at once has settled (12 s)
// and looked at the schedule (5 s) before the 5 s start tone; 20 phasing lines.
constexpr double kLeadSeconds = 20;

TEST(AutoStartScenario, ThreeBroadcastsInARowAreSavedAsWx01ToWx03AndTheProgramEnds) {
  const Timing timing = timingFor(120);
  KorvaFolder folder;
  writeSettings(folder, timing, 576);
  writeRecording(folder.path() / "broadcasts.wav", timing, 576, 3, kLeadSeconds);

  const KorvaRun run = folder.run(setUpKeys(3, "wx", true), {"--com1", "file:broadcasts.wav"});
  // quitWhenDone: the program ends by itself after the third save, with the settings file
  // as it was and the schedule kept (entry 1 repeats, so it stays, numbered on).
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto schedule = readFileBytes(folder.path() / "KORVA.SCH");
  ASSERT_EQ(schedule.size(), 131u);
  EXPECT_EQ(schedule[4 + 10], 3);  // pictures
  EXPECT_EQ(schedule[4 + 12], 2);  // the stem's length
  EXPECT_EQ(schedule[4 + 13], 'W');
  EXPECT_EQ(schedule[4 + 19], 3);  // the entry's last file number

  for (int n = 0; n < 3; ++n) {
    const std::string name = "WX0" + std::to_string(n + 1) + ".FAX";
    const FaxPicture picture = readFaxPicture(folder.path() / name);
    ASSERT_GE(picture.rows.size(), static_cast<std::size_t>(kRows)) << name;
    // Reception ended at the stop tone, within its 5 s (10 stored lines).
    EXPECT_GE(picture.lineCount, kRows) << name;
    EXPECT_LE(picture.lineCount, kRows + 10) << name;
    expectBandInPlace(picture, name);
    // Phasing put the line start in place: see AutoStartScenario.EveryLineRate for the
    // tolerance. Then the picture is its own source within half a gray level (the error lies
    // at the step edges and the bar), and clearly not the other pictures (their bars).
    const int shift = bestShift(picture, n);
    EXPECT_GE(shift, 2) << name;
    EXPECT_LE(shift, 6) << name;
    EXPECT_LT(pictureError(picture, n, shift), 0.5) << name;
    for (int other = 0; other < 3; ++other) {
      if (other == n) continue;
      EXPECT_GT(pictureError(picture, other, shift), pictureError(picture, n, shift) + 0.15) << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "WX04.FAX"));
}

TEST(AutoStartScenario, APictureThatDoesNotFitOnTheDiskIsNeitherLostNorForgotten) {
  const Timing timing = timingFor(120);
  KorvaFolder folder;
  writeSettings(folder, timing, 576);
  writeRecording(folder.path() / "broadcasts.wav", timing, 576, 2, kLeadSeconds);
  folder.fillDiskAt(16384);  // the schedule and the snapshots fit, a picture does not

  // The first picture's save fails and waits for the user (the WAIT keeps the key from
  // breaking off the wait for the start tone); the next broadcast asks before it would take the
  // place of the unsaved picture (N keeps it and ends AutoStart), and so does Quit.
  const KorvaRun run = folder.run(
      setUpKeys(3, "wx", false) + "WAIT 120000\nSNAP failed\nKEY Space\nSNAP next\nKEY N\nKEY Q\nSNAP quit\nKEY N\n",
      {"--com1", "file:broadcasts.wav"});
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "WX01.FAX"));
  EXPECT_EQ(folder.row("failed", 23), "    Error writing file: WX01.FAX Press any key to continue.");
  EXPECT_EQ(folder.row("next", 24), "    The current memory image is not saved. Do you wish to proceed (Y/N)?");
  EXPECT_EQ(folder.row("quit", 24), "    Memory image has not been saved. Do you still wish to quit (Y/N)?");
  EXPECT_EQ(folder.row("final", 6), "                      AutoStart       [off]");
}

// One broadcast at every line rate and both indices of cooperation: AutoStart finds the
// start tone, waits out the phasing and starts the picture at the line's start.
struct RateCase {
  int lpm;
  int ioc;
  double snrDb = 0;  // 0: clean (0.01 stands for 0 dB)
  dsp::Fading fading = dsp::Fading::none;
  std::uint64_t seed = 1;
  int pictureId = 0;  // 0: the gray steps; kChart
};

class AutoStartEveryRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(AutoStartEveryRate, StartsThePictureAtTheLineStart) {
  const RateCase c = GetParam();
  const Timing timing = timingFor(c.lpm);
  KorvaFolder folder;
  writeSettings(folder, timing, c.ioc);
  writeRecording(folder.path() / "broadcast.wav", timing, c.ioc, 1, kLeadSeconds, c.snrDb, c.fading, c.seed,
                 c.pictureId);

  const KorvaRun run = folder.run(setUpKeys(1, "AS", true), {"--com1", "file:broadcast.wav"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const FaxPicture picture = readFaxPicture(folder.path() / "AS01.FAX");
  ASSERT_GE(picture.rows.size(), static_cast<std::size_t>(kRows));
  const std::string what = std::to_string(c.lpm) + " LPM, IOC " + std::to_string(c.ioc) +
                           (c.snrDb > 0 ? ", " + std::to_string(c.snrDb) + " dB" : ", clean") + ", seed " +
                           std::to_string(c.seed);

  // Clean, the phasing lines repeat within a few gray steps and the first line that differs
  // by more than 200 in total is the white line after them: the picture starts at its first
  // row. In noise the phasing lines differ from the recorded one by the noise, by about the
  // same amount each, and the white line departs clearly from that level: the picture still
  // starts within two scan lines of its first row, down to 0 dB.
  int top = 0;
  if (c.snrDb > 0) {
    top = bandTop(picture);
    EXPECT_GE(top, 0) << what;
    EXPECT_LE(top, 20 / (c.ioc / 288)) << what;
    EXPECT_LE(top * (c.ioc / 288), 2) << what;
    if (top < 0) return;
  } else {
    expectBandInPlace(picture, what);
  }

  // The phasing wait ends 12 pixels into the white pulse, which begins 16 pixels (2.5 % of
  // the line) before the line start: lines start 4 pixels early, and the picture lands about
  // 4 pixels right whatever the rate (the demodulator's delay falls on the pulse and the
  // picture alike). Allowed: 2..6 pixels, two either side for where the pulse edge falls
  // between samples and the averaging of IOC 576; in noise a pixel more either way (below
  // 10 dB the place is read from the picture's edges, the gray levels being too far off).
  const int shift =
      c.snrDb > 0 && c.snrDb < 10 ? edgeShift(picture, c.pictureId, top) : bestShift(picture, c.pictureId, top);
  const int slack = c.snrDb > 0 ? 1 : 0;
  EXPECT_GE(shift, 2 - slack) << what;
  EXPECT_LE(shift, 6 + slack) << what;
  if (c.snrDb > 0 && c.snrDb < 10) return;
  // Gray levels as in a capture started by hand: half a level clean; at 10 dB about 1.45
  // levels with one scan line a stored line and 1.1 with two averaged, plus a quarter.
  const double limit = c.snrDb > 0 ? (c.ioc == 288 ? 1.8 : 1.4) : 0.5;  // 20 dB: as 10 dB
  EXPECT_LT(pictureError(picture, c.pictureId, shift, top), limit) << what;
  RecordProperty("shift", std::to_string(shift));
  RecordProperty("top", std::to_string(top));
  RecordProperty("error", std::to_string(pictureError(picture, c.pictureId, shift, top)));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, AutoStartEveryRate,
    ::testing::Values(RateCase{60, 288}, RateCase{60, 576}, RateCase{90, 288}, RateCase{90, 576}, RateCase{120, 288},
                      RateCase{120, 576}, RateCase{180, 288}, RateCase{180, 576}, RateCase{240, 288},
                      RateCase{240, 576}, RateCase{60, 576, 10}, RateCase{120, 288, 10}, RateCase{120, 576, 10},
                      RateCase{240, 288, 10}, RateCase{120, 576, 20}, RateCase{120, 576, 5}, RateCase{120, 576, 0.01},
                      RateCase{240, 576, 5}, RateCase{120, 576, 20, dsp::Fading::moderate},
                      // A chart through moderate fading: a faded phasing line, or a fade over
                      // the recorded line, must not end phasing early.
                      RateCase{120, 576, 20, dsp::Fading::moderate, 3, kChart},
                      RateCase{120, 576, 20, dsp::Fading::moderate, 9, kChart},
                      RateCase{120, 576, 20, dsp::Fading::moderate, 8, kChart}),
    [](const ::testing::TestParamInfo<RateCase>& param) {
      return std::to_string(param.param.lpm) + "Lpm" + std::to_string(param.param.ioc) + "Ioc" +
             (param.param.fading == dsp::Fading::moderate ? "ModerateFading" : "") +
             (param.param.pictureId == kChart ? "ChartSeed" + std::to_string(param.param.seed) : "") +
             (param.param.snrDb == 10 ? "Noisy"
              : param.param.snrDb > 0 ? "Noisy" + std::to_string(static_cast<int>(param.param.snrDb)) + "dB"
                                      : "Clean");
    });

}  // namespace
}  // namespace korva::test::auto_start_scenario
