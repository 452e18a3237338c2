// The four drivers, played back through an interpreter of each printer's language.
#include <gtest/gtest.h>

#include <functional>

#include "overlay/overlay_rig.h"
#include "overlay/printer_decoder.h"

namespace korva::test {
namespace {

using config::PrinterKind;

struct Model {
  PrinterKind kind;
  const char* name;
  std::function<PrintedPage(std::span<const std::uint8_t>)> decode;
  int width;   // dots across 8 inches
  int height;  // dot rows down 10 inches
  int band;    // rows one pass of the head covers
};

const Model kModels[] = {
    {PrinterKind::Okidata, "OKIDATA", [](auto job) { return decodeOkidata(job); }, 576, 720, 7},
    {PrinterKind::Epson120, "EPSON 120", [](auto job) { return decodeEscp(job, 216, 3); }, 960, 720, 8},
    {PrinterKind::Epson240, "EPSON 240", [](auto job) { return decodeEscp(job, 216, 1); }, 1920, 2160, 24},
    {PrinterKind::Epson24Pin, "EPSON 24", [](auto job) { return decodeEscp(job, 180, 1); }, 1440, 1800, 24},
    {PrinterKind::HpLaser150, "HP 150", [](auto job) { return decodePcl(job); }, 1200, 1500, 1},
    {PrinterKind::HpLaser300, "HP 300", [](auto job) { return decodePcl(job); }, 2400, 3000, 1},
};

class PrinterDrivers : public ::testing::TestWithParam<Model> {
 protected:
  std::uint8_t print(test::OverlayCalls::Print request) { return *rig.services.print(GetParam().kind, request); }
  PrintedPage lastPage() {
    EXPECT_FALSE(rig.printer.jobs.empty());
    return GetParam().decode(rig.printer.jobs.back());
  }
  // Sixteen stripes of 40 pixels, gray level 0 (black) on the left to 15 (white) on the right.
  void fillStripes() {
    rig.fill([](int x, int) { return x / 40; });
  }
  // Dot columns of stripe s, kept clear of its edges.
  std::pair<int, int> stripeColumns(const PrintedPage& page, int s) const {
    const int from = (s * 40 + 6) * page.width / 640;
    const int to = ((s + 1) * 40 - 6) * page.width / 640;
    return {from, to - from};
  }

  OverlayRig rig;
};

TEST_P(PrinterDrivers, FullPictureFillsTheWidthWithTheCommentAboveAndDitheredGrays) {
  fillStripes();
  ASSERT_EQ(print({0, 0, 640, 800, "WX CHART 0600Z", false}), overlay::kPrinted);
  ASSERT_EQ(rig.printer.jobs.size(), 1u);
  EXPECT_EQ(rig.printer.endedJobs, 1);
  const PrintedPage page = lastPage();
  EXPECT_EQ(page.width, GetParam().width);
  EXPECT_GE(page.height, GetParam().height);
  EXPECT_LT(page.height, GetParam().height + GetParam().band);
  EXPECT_EQ(page.text, "WX CHART 0600Z");
  EXPECT_EQ(page.formFeeds, 1);
  double previous = 2.0;
  for (int s = 0; s < 16; ++s) {
    const auto [left, width] = stripeColumns(page, s);
    const double density = page.density(left, 8, width, GetParam().height - 16);
    const double expected = s == 0 ? 1.0 : (15 - s) / 16.0;  // black is solid, white empty
    EXPECT_NEAR(density, expected, 0.03) << "level " << s;
    EXPECT_LT(density, previous) << "level " << s << " is not lighter than the one before";
    previous = density;
  }
}

TEST_P(PrinterDrivers, ChartPrintsBelowLevelEightBlackAndTheRestWhite) {
  fillStripes();
  ASSERT_EQ(print({0, 0, 640, 800, "", true}), overlay::kPrinted);
  const PrintedPage page = lastPage();
  EXPECT_EQ(page.text, "");
  for (int s = 0; s < 16; ++s) {
    const auto [left, width] = stripeColumns(page, s);
    EXPECT_DOUBLE_EQ(page.density(left, 0, width, GetParam().height), s < 8 ? 1.0 : 0.0) << "level " << s;
  }
}

TEST_P(PrinterDrivers, EachCallersRectangle) {
  // Black left half, white right half, and a white band across lines 100..109.
  rig.fill([](int x, int y) { return (x < 320 && (y < 100 || y >= 110)) ? 0 : 15; });
  // The main menu's last column and line print the same page as the viewer's width and height.
  ASSERT_EQ(print({0, 0, 639, 799, "", false}), overlay::kPrinted);
  ASSERT_EQ(print({0, 0, 640, 800, "", false}), overlay::kPrinted);
  ASSERT_EQ(rig.printer.jobs.size(), 2u);
  EXPECT_EQ(rig.printer.jobs[0], rig.printer.jobs[1]);

  // The zoom's frame: 40 pixels from column 300 and 50 lines from line 90, enlarged to fill
  // the width (8 x 10 inches again). Its left half is black except for the white band, which
  // lands at rows 10..19 of the frame's 50.
  ASSERT_EQ(print({300, 90, 40, 50, "", false}), overlay::kPrinted);
  const PrintedPage zoom = lastPage();
  const int w = GetParam().width;
  const int h = GetParam().height;
  EXPECT_EQ(zoom.width, w);
  EXPECT_GE(zoom.height, h);
  EXPECT_LT(zoom.height, h + GetParam().band);
  const int margin = w / 40;
  const int rowMargin = h / 50;
  EXPECT_DOUBLE_EQ(zoom.density(margin, rowMargin, w / 2 - 2 * margin, h / 5 - 2 * rowMargin), 1.0);
  EXPECT_DOUBLE_EQ(zoom.density(margin, h / 5 + rowMargin, w / 2 - 2 * margin, h / 5 - 2 * rowMargin), 0.0);
  EXPECT_DOUBLE_EQ(zoom.density(margin, 2 * h / 5 + rowMargin, w / 2 - 2 * margin, 3 * h / 5 - 2 * rowMargin), 1.0);
  EXPECT_DOUBLE_EQ(zoom.density(w / 2 + margin, 0, w / 2 - 2 * margin, h), 0.0);
}

TEST_P(PrinterDrivers, PrintsNoLineBelowTheLastLineOfThePicture) {
  rig.fill([](int, int) { return 0; });
  rig.lineCount = 399;
  ASSERT_EQ(print({0, 0, 640, 800, "", false}), overlay::kPrinted);
  const PrintedPage page = lastPage();
  EXPECT_EQ(page.width, GetParam().width);
  EXPECT_GE(page.height, GetParam().height / 2);
  EXPECT_LT(page.height, GetParam().height / 2 + GetParam().band);
}

TEST_P(PrinterDrivers, NotReadyPrintsNothingOrStopsAndEndsTheJob) {
  const struct {
    const char* what;
    std::function<void(OverlayRig&)> arrange;
    bool jobEnded;
  } cases[] = {
      {"the target cannot be opened", [](OverlayRig& r) { r.printer.refuseStart = true; }, false},
      {"the target stops taking bytes", [](OverlayRig& r) { r.printer.takeLimit = 100; }, true},
      {"the job does not end whole", [](OverlayRig& r) { r.printer.failEnd = true; }, true},
      {"no such port", [](OverlayRig& r) { r.configuration.printerDevice = "LPT3"; }, false},
  };
  for (const auto& c : cases) {
    OverlayRig r;
    c.arrange(r);
    EXPECT_EQ(*r.services.print(GetParam().kind, {0, 0, 640, 800, "", false}), overlay::kPrinterNotReady) << c.what;
    EXPECT_EQ(r.printer.endedJobs, c.jobEnded ? 1 : 0) << c.what;
  }
  // A port with nothing plugged in reads as out of paper.
  OverlayRig r;
  platform::ParallelPort empty(platform::kParallelPortBases[0], nullptr);
  platform::installParallelPort(r.machine, 0, empty);
  r.configuration.printerDevice = "LPT1";
  EXPECT_EQ(*r.services.print(GetParam().kind, {0, 0, 640, 800, "", false}), overlay::kPrinterNotReady);
}

TEST_P(PrinterDrivers, AKeyAbortsAndEndsThePageCleanly) {
  fillStripes();
  rig.machine.keyboard().pushKeystroke({'x', 0x2D});
  ASSERT_EQ(print({0, 0, 640, 800, "ABORTED", false}), overlay::kPrintAborted);
  EXPECT_TRUE(rig.machine.keyboard().empty());  // the key was taken
  ASSERT_EQ(rig.printer.jobs.size(), 1u);
  EXPECT_EQ(rig.printer.endedJobs, 1);
  const PrintedPage page = lastPage();
  EXPECT_EQ(page.height, 0);
  EXPECT_EQ(page.text, "ABORTED");
  EXPECT_EQ(page.formFeeds, 1);
}

INSTANTIATE_TEST_SUITE_P(AllModels, PrinterDrivers, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& param) {
                           std::string name = param.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

TEST(PrintWithDriver, AKindOutsideTheSixCallsNoDriver) {
  OverlayRig rig;
  EXPECT_FALSE(rig.services.print(static_cast<PrinterKind>(6), {}).has_value());
  EXPECT_TRUE(rig.printer.jobs.empty());
}

}  // namespace
}  // namespace korva::test
