// korva --receive, --progress and the dying or waiting signal sources, through the real
// binary: a recording of three broadcasts becomes three .FAX and three PNG files, the status
// goes to standard error, and a source that ends or cannot start yet is named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/gray_levels.h"
#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test::receive_scenario {
namespace {

constexpr int kWidth = 640;
constexpr int kRows = 60;

// Sixteen gray steps across, a black band (rows 20..23) and a black bar: gray 0..255.
std::uint8_t sourceGray(int x, int y) {
  if ((y >= 20 && y < 24) || (x >= 300 && x < 308)) return 0;
  return static_cast<std::uint8_t>(17 * ((x * 16) / kWidth));
}

void writeSourcePicture(const std::filesystem::path& path) {
  std::string pgm = "P5 640 60 255\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) pgm.push_back(static_cast<char>(sourceGray(x, y)));
  }
  writeFileBytes(path, std::vector<std::uint8_t>(pgm.begin(), pgm.end()));
}


// Mean level error against the source, read `shift` pixels to the right; the least of -12..12.
double bestPictureError(const FaxPicture& picture) {
  double best = 99;
  for (int shift = -12; shift <= 12; ++shift) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < kRows; ++y) {
      for (int x = 12; x < kWidth - 12; ++x) {
        sum += std::abs(picture.rows.at(static_cast<std::size_t>(y))[static_cast<std::size_t>(x + shift)] -
                        expectedLevel(sourceGray(x, y)));
        ++count;
      }
    }
    best = std::min(best, sum / count);
  }
  return best;
}

// Three broadcasts of the picture, each after 20 s of silence (AutoStart settles first).
void writeThreeBroadcasts(KorvaFolder& folder) {
  writeSourcePicture(folder.path() / "chart.pgm");
  const KorvaRun encoded =
      folder.runShell(std::string("'") + KORVA_BIN_DIR + "/korva-encode' --lead 20 --repeat 3 chart.pgm three.wav");
  ASSERT_EQ(encoded.exitCode, 0) << encoded.output;
}

TEST(ReceiveScenario, ThreeBroadcastsGiveThreeFaxAndThreePngFilesThatMatchTheirSource) {
  KorvaFolder folder;
  writeThreeBroadcasts(folder);
  // --progress with standard error on a pipe: a line at every change of state.
  const KorvaRun run = folder.runShell("./korva --receive three.wav --out received --progress");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::filesystem::path out = folder.path() / "received";

  for (int n = 1; n <= 3; ++n) {
    const std::string stem = "RX0" + std::to_string(n);
    const FaxPicture fax = readFaxPicture(out / (stem + ".FAX"));
    ASSERT_GE(fax.lineCount, kRows) << stem;
    EXPECT_LE(fax.lineCount, kRows + 10) << stem;
    EXPECT_LT(bestPictureError(fax), 0.5) << stem;

    // The PNG is the whole picture, each level always in the same colour, brighter for a
    // higher level.
    const DecodedPng png = readPngFile(out / (stem + ".PNG"));
    ASSERT_TRUE(png.ok()) << png.error;
    ASSERT_EQ(png.frame.width, kWidth);
    ASSERT_EQ(png.frame.height, fax.lineCount + 1);
    std::array<std::int64_t, 16> colourOf{};
    colourOf.fill(-1);
    // The file holds lines 0 .. lineCount - 1 (the line reception ended in is not stored).
    for (int y = 0; y < fax.lineCount; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int level = fax.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        const std::uint32_t colour = png.frame.at(x, y);
        auto& known = colourOf[static_cast<std::size_t>(level)];
        if (known < 0) known = colour;
        ASSERT_EQ(known, colour) << stem << " at " << x << "," << y;
      }
    }
    for (int level = 1; level < 16; ++level) {
      if (colourOf[static_cast<std::size_t>(level)] < 0 || colourOf[static_cast<std::size_t>(level - 1)] < 0) continue;
      EXPECT_GE(colourOf[static_cast<std::size_t>(level)] & 0xFF, colourOf[static_cast<std::size_t>(level - 1)] & 0xFF);
    }

    // One line a picture: its files, its lines and where it lies in the recording. Each
    // broadcast takes 20 s of silence, 5 s of start tone and 10 s of phasing, then 60 s of
    // picture and 15 s of stop tone and black: the pictures start 110 s apart.
    const int begins = 35 + 110 * (n - 1);
    const std::regex summary("C:\\\\" + stem + "\\.FAX C:\\\\" + stem + "\\.PNG: 6[0-9] lines, 0:0" +
                             std::to_string(begins / 60) + ":" + std::to_string(begins % 60 / 10) +
                             "[0-9] to 0:0[0-9]:[0-9][0-9] in the recording\n");
    EXPECT_TRUE(std::regex_search(run.output, summary)) << stem << "\n" << run.output;
    EXPECT_NE(run.output.find("korva: wrote C:\\" + stem + ".FAX, "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("korva: wrote C:\\" + stem + ".PNG, "), std::string::npos) << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(out / "RX04.FAX"));
  EXPECT_FALSE(std::filesystem::exists(out / "final.txt"));

  // The progress lines: the states in their order, with the AutoStart picture and the file
  // of the last one.
  for (const std::string line :
       {"korva: awaiting start tone", "korva: phasing", "korva: receiving line 0/800 | 120 LPM IOC 576 | AutoStart #1",
        "korva: ended line 6", "AutoStart #3 C:\\RX03.FAX"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  const std::regex signal("receiving line .* \\| tone [0-9]+ Hz SNR [0-9]+ dB");
  EXPECT_TRUE(std::regex_search(run.output, signal)) << run.output;
}

// Recordings often begin with the start tone itself: it is heard all the same.
TEST(ReceiveScenario, AStartToneAtTheRecordingsFirstSampleIsHeard) {
  KorvaFolder folder;
  writeSourcePicture(folder.path() / "chart.pgm");
  ASSERT_EQ(folder.runShell(std::string("'") + KORVA_BIN_DIR + "/korva-encode' --lead 0 chart.pgm at-once.wav").exitCode,
            0);
  const KorvaRun run = folder.runShell("./korva --receive at-once.wav --out received");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // 5 s of start tone and 10 s of phasing: the picture from 0:00:15.
  const std::regex summary("C:\\\\RX01\\.FAX C:\\\\RX01\\.PNG: 6[0-9] lines, 0:00:1[5-6] to ");
  EXPECT_TRUE(std::regex_search(run.output, summary)) << run.output;
}

TEST(ReceiveScenario, ARecordingWithoutAStartToneHasNoPictureAndEndsWithZero) {
  KorvaFolder folder;
  writeSourcePicture(folder.path() / "chart.pgm");
  ASSERT_EQ(
      folder
          .runShell(std::string("'") + KORVA_BIN_DIR + "/korva-encode' --start 0 --phasing-lines 0 chart.pgm tones.wav")
          .exitCode,
      0);
  const KorvaRun run = folder.runShell("./korva --receive tones.wav");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "No picture found in the recording.\n");
}

TEST(ReceiveScenario, APictureTheRecordingEndsInIsSavedAndExportedToo) {
  KorvaFolder folder;
  writeSourcePicture(folder.path() / "chart.pgm");
  ASSERT_EQ(folder
                .runShell(std::string("'") + KORVA_BIN_DIR +
                          "/korva-encode' --lead 20 --stop 0 --black-tail 0 chart.pgm cut.wav")
                .exitCode,
            0);
  const KorvaRun run = folder.runShell("./korva --receive cut.wav 2>/dev/null");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::regex_search(run.output, std::regex("^C:\\\\RX01\\.FAX C:\\\\RX01\\.PNG: 59 lines, 0:00:35 to ")))
      << run.output;
  EXPECT_LT(bestPictureError(readFaxPicture(folder.path() / "RX01.FAX")), 0.5);
  EXPECT_TRUE(readPngFile(folder.path() / "RX01.PNG").ok());
}

// The picture's tones as raw PCM, without start tone or phasing: a capture started by hand.
void writeRawPicture(KorvaFolder& folder) {
  writeSourcePicture(folder.path() / "chart.pgm");
  ASSERT_EQ(folder
                .runShell(std::string("'") + KORVA_BIN_DIR +
                          "/korva-encode' --start 0 --phasing-lines 0 --stop 0 --black-tail 0 chart.pgm picture.raw")
                .exitCode,
            0);
}

TEST(ReceiveScenario, APcmPipeThatClosesMidCaptureIsNamedAndTheLinesReceivedAreKept) {
  KorvaFolder folder;
  writeRawPicture(folder);
  // 20 s of the 60 s picture, then the pipe closes; the capture is ended by hand 10 s later
  // and the picture saved.
  const std::string script = "KEY C\nWAIT 30000\nKEY Esc\nKEY W\nTYPE PIPE\nKEY Enter\nKEY Q\n";
  writeFileBytes(folder.path() / "pipe.keys", std::vector<std::uint8_t>(script.begin(), script.end()));
  const KorvaRun run = folder.runShell("head -c " + std::to_string(11025 * 2 * 20) +
                                       " picture.raw | ./korva --headless --keys pipe.keys --com1 pcm:-");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("korva: COM1 pcm:-: the pipe was closed by the program writing it\n"), std::string::npos)
      << run.output;
  const FaxPicture fax = readFaxPicture(folder.path() / "PIPE.FAX");
  EXPECT_GE(fax.lineCount, 25);
  EXPECT_LE(fax.lineCount, 35);
  // The rows received before the pipe closed hold the gray steps.
  for (int y = 2; y < 18; ++y) {
    std::vector<int> levels = fax.rows.at(static_cast<std::size_t>(y));
    std::ranges::sort(levels);
    const auto distinct = std::ranges::unique(levels).begin() - levels.begin();
    EXPECT_GE(distinct, 10) << "row " << y;
  }
}

TEST(ReceiveScenario, AFifoWithoutAWriterSaysWhatTheProgramWaitsFor) {
  KorvaFolder folder;
  writeSourcePicture(folder.path() / "chart.pgm");
  ASSERT_EQ(folder.runShell(std::string("'") + KORVA_BIN_DIR + "/korva-encode' chart.pgm picture.wav").exitCode, 0);
  ASSERT_EQ(folder.runShell("mkfifo signal.wav").exitCode, 0);
  writeFileBytes(folder.path() / "quit.keys", {'K', 'E', 'Y', ' ', 'Q', '\n'});
  // The writer comes a second later; the program has said what it waits for by then, and
  // starts once it is there.
  const KorvaRun run = folder.runShell(
      "(sleep 1; cat picture.wav > signal.wav 2>/dev/null) & timeout 30 ./korva --headless --keys quit.keys --com1 "
      "file:signal.wav");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("korva: COM1: waiting for a program to write to the FIFO signal.wav\n"), std::string::npos)
      << run.output;
}

TEST(ReceiveScenario, APrintJobAndAnExportAreReportedWithTheirNameAndSize) {
  KorvaFolder folder;
  const KorvaRun run = folder.run("KEY P\nTYPE x\nKEY Enter\nKEY V\nKEY Ctrl+F2\nKEY Esc\n");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  const std::filesystem::path job = folder.path() / "LPT2-0001.PRN";
  EXPECT_NE(run.output.find("korva: wrote LPT2 job " + job.string() + ", " +
                            std::to_string(std::filesystem::file_size(job)) + " bytes\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("korva: wrote C:\\KORVA.PNG, " +
                            std::to_string(std::filesystem::file_size(folder.path() / "KORVA.PNG")) + " bytes\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace korva::test::receive_scenario
