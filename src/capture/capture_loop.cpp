#include "capture/capture_loop.h"

#include <algorithm>
#include <cmath>

#include "display/video_layer.h"
#include "platform/bios/clock_bios.h"
#include "platform/pc/tick_wait.h"
#include "platform/pc/wrap16.h"

namespace korva::capture {
namespace {

using config::LineRate;

// Pi as the program has always taken it; it decides the entries where the sine passes
// close to zero.
constexpr double kPi = 3.14159;
constexpr double kStopToneHz = 450.0;

// A pass that disagrees with the stop-tone reference in fewer than 260 or more than 380 of
// its 640 pixels is the stop tone (in step or in opposition); anything else scores near 320.
constexpr int kStopScoreLow = 260;
constexpr int kStopScoreHigh = 380;

constexpr int kLastLine = files::kImageLines - 1;
constexpr std::uint8_t kEndedByItself = 0xFF;
constexpr std::uint8_t kBlackAbove = 7;  // a level above 7 counts as white for the stop test

int linesPerMinute(LineRate rate) {
  switch (rate) {
    case LineRate::Lpm60: return 60;
    case LineRate::Lpm90: return 90;
    case LineRate::Lpm120: return 120;
    case LineRate::Lpm180: return 180;
    case LineRate::Lpm240: return 240;
  }
  return 0;
}

bool usesOwnLoop(CaptureMember member) {
  return member != CaptureMember::EgaVga;
}

std::uint8_t upperCase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// One call of a capture member: its working values and the steps of reception.
class Capture {
 public:
  Capture(CaptureContext& context, CaptureMember member, std::uint16_t passes)
      : c_(context),
        member_(member),
        // A factor outside 1..4 (from a damaged settings file) is taken as the nearest one,
        // so that the sums stay inside the table of means.
        passes_(std::clamp<int>(passes, 1, 4)),
        display_(makeLiveDisplay(member, context.machine, context.configuration)) {
    for (std::size_t i = 0; i < divideTable_.size(); ++i) divideTable_[i] = static_cast<std::uint8_t>(i / passes_);
  }

  void run() {
    for (;;) {
      enterMember();
      startReception();
      if (!receiveUntilNoRestart()) return;
      // The CGA and Hercules members take the next picture in the same call.
    }
  }

 private:
  void enterMember() {
    platform::Machine& m = c_.machine;
    switch (member_) {
      case CaptureMember::EgaVga: break;
      case CaptureMember::CgaMonochrome:
      case CaptureMember::CgaChart: display::setCgaTwoColourMode(m); break;
      case CaptureMember::CgaColor:
        display::setCgaFourColourMode(m);
        display::selectCgaPalette(m, static_cast<int>(c_.configuration.working.displayMode) - 2);
        break;
      case CaptureMember::HerculesMonochrome:
      case CaptureMember::HerculesChart: display::setHerculesGraphics(m); break;
    }
  }

  void leaveMember() {
    switch (member_) {
      case CaptureMember::EgaVga: break;  // the caller returns to text
      case CaptureMember::CgaMonochrome:
      case CaptureMember::CgaChart:
      case CaptureMember::CgaColor: c_.machine.video().setMode(platform::kModeColourText); break;
      case CaptureMember::HerculesMonochrome:
      case CaptureMember::HerculesChart: display::setHerculesText(c_.machine); break;
    }
  }

  void startReception() {
    for (int b = 0; b < files::kBankCount; ++b) std::ranges::fill(c_.image.bank(b), std::uint8_t{0xFF});
    c_.demodulator.installDemodulator();
    c_.demodulator.pixelDeadline = c_.demodulator.readTimer();
    if (c_.autoStart.autoStartOn) c_.waits.waitForPhasing();
    referencePhase_ = 0;
  }

  // Receives pictures while restart keys follow them. True when the member should take the
  // next picture of an automatic run in the same call.
  bool receiveUntilNoRestart() {
    for (;;) {
      display_->restart();
      const int j = receiveLines();
      endOfPicture(j);
      if (c_.console.keyPressed() || !c_.autoStart.autoStartOn) {
        c_.demodulator.removeDemodulator();
        c_.state.lastKey = static_cast<std::uint8_t>(c_.console.readKey());
        c_.demodulator.installDemodulator();
      } else {
        c_.state.lastKey = kEndedByItself;
      }
      const std::uint8_t key = upperCase(c_.state.lastKey);
      if (key == 'T') continue;
      if (key == 'S') {
        c_.waits.waitForPhasing();
        continue;
      }
      break;
    }
    c_.demodulator.removeDemodulator();
    return chainToNextPicture();
  }

  bool chainToNextPicture() {
    const bool chained =
        c_.autoStart.autoStartOn && c_.state.lastKey == kEndedByItself && c_.autoStart.autoFileStem.empty();
    if (!chained) {
      leaveMember();
      return false;
    }
    display_->rewind();
    c_.waits.awaitStartTone();
    if (!usesOwnLoop(member_)) {
      if (!c_.console.keyPressed()) c_.state.startToneHeard = true;
      return false;
    }
    if (!c_.console.keyPressed()) return true;
    c_.state.lastKey = static_cast<std::uint8_t>(c_.console.readKey());
    leaveMember();
    return false;
  }

  void tick() { platform::waitTick(c_.machine, c_.demodulator.pixelDeadline, c_.configuration.working.pixelClocks); }
  std::uint8_t sample() { return c_.demodulator.grayLevel(c_.demodulator.periodSum()); }
  void correctLine() {
    c_.demodulator.pixelDeadline = platform::wrapDifference16(
        c_.demodulator.pixelDeadline, static_cast<std::uint16_t>(c_.configuration.working.lineCorrection));
  }
  void stepReferencePhase() { referencePhase_ = (referencePhase_ + 1) % 8; }
  int scoreOf(int k, std::uint8_t g) const {
    const std::uint8_t white = g > kBlackAbove ? 1 : 0;
    const auto at = static_cast<std::size_t>(k) + static_cast<std::size_t>(referencePhase_);
    return c_.stopToneReference[at] ^ white;
  }
  static bool isStopTone(int score) { return score < kStopScoreLow || score > kStopScoreHigh; }
  bool keyEndsAfterEveryPass() const { return member_ != CaptureMember::EgaVga; }

  // Two pixels per byte, the even one in the high nibble; stored after every odd pixel.
  void pack(std::span<std::uint8_t> bank, int k, std::uint8_t level) {
    packedPair_ = static_cast<std::uint8_t>(packedPair_ * 16 + level);
    if (k % 2 == 1) bank[bankOffset_++] = packedPair_;
  }

  // Lines 0..799; the result is the line during which reception ended.
  int receiveLines() {
    bankOffset_ = 0;
    const int extra = passes_ - 2;
    for (int j = 0; j <= kLastLine; ++j) {
      const std::span<std::uint8_t> bank = c_.image.bank(j % files::kBankCount);
      int stopScore = 0;
      for (int k = 0; k < files::kImageWidth; ++k) {
        tick();
        const std::uint8_t g = sample();
        stopScore += scoreOf(k, g);
        lineSum_[static_cast<std::size_t>(k)] = g;
        display_->showSample(PassKind::First, j, k, g);
        pack(bank, k, g);
      }
      bankOffset_ -= files::kLineBytes;
      stepReferencePhase();
      display_->endPass();
      if (isStopTone(stopScore)) return j;
      if (c_.console.keyPressed()) return j;
      correctLine();

      for (int n = 1; n <= extra; ++n) {
        stopScore = 0;
        for (int k = 0; k < files::kImageWidth; ++k) {
          tick();
          const std::uint8_t g = sample();
          stopScore += scoreOf(k, g);
          lineSum_[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(lineSum_[static_cast<std::size_t>(k)] + g);
          display_->showSample(PassKind::Extra, j, k, g);
        }
        correctLine();
        stepReferencePhase();
        display_->endPass();
        if (isStopTone(stopScore)) return j;
        if (keyEndsAfterEveryPass() && c_.console.keyPressed()) return j;
      }

      if (passes_ >= 2) {
        for (int k = 0; k < files::kImageWidth; ++k) {
          tick();
          const std::uint8_t v =
              divideTable_[static_cast<std::size_t>(lineSum_[static_cast<std::size_t>(k)] + sample())];
          display_->showSample(PassKind::Final, j, k, v);
          pack(bank, k, v);
        }
        correctLine();
        bankOffset_ -= files::kLineBytes;
        display_->endPass();
        if (keyEndsAfterEveryPass() && c_.console.keyPressed()) return j;
      }

      if (j % 4 == 3) bankOffset_ += files::kLineBytes;
      display_->endLine(j);
    }
    return kLastLine;
  }

  void endOfPicture(int j) {
    files::FaxFileHeader& h = c_.header;
    h.lineCount = static_cast<std::uint16_t>(j);
    h.reserved12 = 0;
    h.topLine = 0;
    h.displayMode = static_cast<std::uint8_t>(c_.configuration.working.displayMode);
    h.brightnessShift = 0;
    h.viewState = 1;
    correctClockAfterCapture(c_.machine, c_.configuration,
                             static_cast<std::uint16_t>(j * c_.configuration.working.iocFactor));
  }

  CaptureContext& c_;
  CaptureMember member_;
  int passes_;
  std::unique_ptr<LiveDisplay> display_;
  std::array<std::uint8_t, 96> divideTable_{};
  std::array<std::uint8_t, files::kImageWidth> lineSum_{};
  std::uint8_t packedPair_ = 0;
  std::size_t bankOffset_ = 0;
  int referencePhase_ = 0;
};

}  // namespace

void buildStopToneReference(StopToneReference& reference, LineRate rate) {
  const int lpm = linesPerMinute(rate);
  if (lpm == 0) return;
  const double step = 2.0 * kPi * kStopToneHz / (640.0 * lpm / 60.0);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    reference[i] = std::sin(static_cast<double>(i + 1) * step) > 0.0 ? 1 : 0;
  }
}

void runCapture(CaptureContext& context, CaptureMember member, std::uint16_t passes) {
  Capture(context, member, passes).run();
}

void correctClockAfterCapture(platform::Machine& machine, const config::Configuration& configuration,
                              std::uint16_t scanLines) {
  platform::DosClock& clock = machine.dosClock();
  if (configuration.settings.rtcPresent != 0) {
    const platform::BatteryTime t = platform::readBatteryTime(machine);
    clock.setTime(static_cast<std::uint8_t>(platform::fromBcd(t.ch)),
                  static_cast<std::uint8_t>(platform::fromBcd(t.cl)),
                  static_cast<std::uint8_t>(platform::fromBcd(t.dh)), 0);
    return;
  }
  // The seconds those lines took, in the program's signed 16-bit arithmetic.
  const auto n = static_cast<std::int16_t>(scanLines);
  using platform::wrapToInt16;
  std::int16_t seconds = 0;
  switch (configuration.working.lineRate) {
    case LineRate::Lpm60: seconds = n; break;
    case LineRate::Lpm90: seconds = wrapToInt16(wrapToInt16(2 * n + 1) / 3); break;
    case LineRate::Lpm120: seconds = wrapToInt16(wrapToInt16(n + 1) / 2); break;
    case LineRate::Lpm180: seconds = wrapToInt16(wrapToInt16(n + 1) / 3); break;
    case LineRate::Lpm240: seconds = wrapToInt16(n / 4); break;
  }
  const platform::DosTime now = clock.getTime();
  int second = now.second + seconds;
  int minute = now.minute;
  int hour = now.hour;
  while (second > 59) {
    second -= 60;
    ++minute;
  }
  while (minute > 59) {
    minute -= 60;
    ++hour;
  }
  // DOS refuses an hour of 24 or more; the clock then keeps its uncorrected time.
  if (hour > 23 || second < 0) return;
  clock.setTime(static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second),
                now.hundredths);
}

}  // namespace korva::capture
