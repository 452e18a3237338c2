/*
 * Receives a facsimile picture pixel by pixel, shows it while it comes in and stores it as packed
 * grey levels in the picture's interleaved banks. Each picture line is built from one to four
 * passes over the signal, whose levels are averaged. A stop tone, a key or a full image ends the
 * picture; then the header is filled in, the clock corrected and the next step chosen: restart,
 * wait for another picture or return to the caller. One object holds the working state of a call,
 * and its passes depend on the bank offset, line sums and reference phase left by the steps
 * before.
 */
#include "capture/capture_loop.h"

#include <algorithm>

#include "capture/time_of_day.h"
#include "config/configuration.h"
#include "display/video_layer.h"
#include "platform/machine.h"
#include "platform/pc/wrap16.h"
#include "ui/auto_start_state.h"
#include "ui/screen.h"

namespace korva::capture {
namespace {

using config::LineRate;

// A pass that disagrees with the stop-tone reference in fewer than 260 or more than 380 of
// its 640 pixels is the stop tone (in step or in opposition); anything else scores near 320.
constexpr int kStopScoreLow = 260;
// Both limits belong to the normal range: 259 and 381 end the picture, 260 and 380 do not.
constexpr int kStopScoreHigh = 380;

constexpr int kLastLine = files::kImageLines - 1;
constexpr std::uint8_t kBlackAbove = 7;  // a level above 7 counts as white for the stop test

bool usesOwnLoop(CaptureMember member) {
  return member != CaptureMember::EgaVga;
}

std::uint8_t upperCase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// One call of a capture member: its working values and the steps of reception.
class Capture {
 public:
  // The table replaces a division per pixel and rounds down: with three passes a sum of 25 gives
  // 8. It is filled after passes_ has been clamped, so the divisor is never zero.
  Capture(Receiver& receiver, files::Picture& picture, CaptureMember member, std::uint16_t passes)
      : r_(receiver),
        picture_(picture),
        member_(member),
        // A factor outside 1..4 (from a damaged settings file) is taken as the nearest one,
        // so that the sums stay inside the table of means.
        passes_(std::clamp<int>(passes, 1, 4)),
        display_(makeLiveDisplay(member, receiver.screen.machine, receiver.configuration)) {
    for (std::size_t i = 0; i < divideTable_.size(); ++i) divideTable_[i] = static_cast<std::uint8_t>(i / passes_);
  }

  // Another round sets the video mode again and clears the image, so the picture before it is not
  // kept. The result is the last key, or kEndedByItself when no key was involved.
  std::uint8_t run() {
    for (;;) {
      enterMember();
      startReception();
      if (!receiveUntilNoRestart()) return lastKey_;
      // The CGA and Hercules members take the next picture in the same call.
    }
  }

 private:
  void enterMember() {
    platform::Machine& m = r_.screen.machine;
    switch (member_) {
      case CaptureMember::EgaVga: break;
      case CaptureMember::CgaMonochrome:
      case CaptureMember::CgaChart: display::setCgaTwoColourMode(m); break;
      case CaptureMember::CgaColor:
        display::setCgaFourColourMode(m);
        display::selectCgaPalette(m, static_cast<int>(r_.configuration.working.displayMode) - 2);
        break;
      case CaptureMember::HerculesMonochrome:
      case CaptureMember::HerculesChart: display::setHerculesGraphics(m); break;
    }
  }

  // Called on the ways out to the caller. A member that goes on to its next picture skips it and
  // stays in graphics mode.
  void leaveMember() {
    switch (member_) {
      case CaptureMember::EgaVga: break;  // the caller returns to text
      case CaptureMember::CgaMonochrome:
      case CaptureMember::CgaChart:
      case CaptureMember::CgaColor: r_.screen.machine.video().setMode(platform::kModeColourText); break;
      case CaptureMember::HerculesMonochrome:
      case CaptureMember::HerculesChart: display::setHerculesText(r_.screen.machine); break;
    }
  }

  void startReception() {
    // 0xFF is level 15 in both pixels of a byte, so whatever is not received stays at that level.
    for (int b = 0; b < files::kBankCount; ++b) std::ranges::fill(picture_.image.bank(b), std::uint8_t{0xFF});
    r_.demodulator.installDemodulator();
    // The deadline starts from the present timer reading, so the first pixel is not timed from one
    // left by earlier work.
    r_.demodulator.pixelDeadline = r_.demodulator.readTimer();
    if (r_.autoStart.autoStartOn) r_.waits->waitForPhasing();
    referencePhase_ = 0;
  }

  // Receives pictures while restart keys follow them. True when the member should take the
  // next picture of an automatic run in the same call.
  bool receiveUntilNoRestart() {
    for (;;) {
      display_->restart();
      const int j = receiveLines();
      endOfPicture(j);
      // With AutoStart on and no key waiting, the run must not stop to read one. In the other
      // cases a key decides what follows, and the demodulator is taken off around the read and put
      // back for a possible restart.
      if (r_.screen.console.keyPressed() || !r_.autoStart.autoStartOn) {
        r_.demodulator.removeDemodulator();
        lastKey_ = static_cast<std::uint8_t>(r_.screen.console.readKey());
        r_.demodulator.installDemodulator();
      } else {
        lastKey_ = kEndedByItself;
      }
      const std::uint8_t key = upperCase(lastKey_);
      if (key == 'T') continue;
      if (key == 'S') {
        r_.waits->waitForPhasing();
        continue;
      }
      break;
    }
    r_.demodulator.removeDemodulator();
    return chainToNextPicture();
  }

  bool chainToNextPicture() {
    // A key or a file stem for automatic saving sends control back to the caller instead of
    // waiting here for another start tone.
    const bool chained = r_.autoStart.autoStartOn && lastKey_ == kEndedByItself && r_.autoStart.autoFileStem.empty();
    if (!chained) {
      leaveMember();
      return false;
    }
    display_->rewind();
    r_.waits->awaitStartTone();
    // The EGA/VGA member returns for every picture and leaves a flag to say that the tone was
    // heard. If a key broke the wait off, the flag is not set and the key stays unread.
    if (!usesOwnLoop(member_)) {
      if (!r_.screen.console.keyPressed()) r_.autoStart.startToneHeard = true;
      return false;
    }
    if (!r_.screen.console.keyPressed()) return true;
    lastKey_ = static_cast<std::uint8_t>(r_.screen.console.readKey());
    leaveMember();
    return false;
  }

  void tick() { r_.waitPixel(); }
  std::uint8_t sample() { return r_.demodulator.grayLevel(r_.demodulator.periodSum()); }
  void correctLine() { r_.endScanLine(); }
  void stepReferencePhase() { referencePhase_ = (referencePhase_ + 1) % 8; }
  // Gives 1 where the pixel differs from the reference and 0 where it agrees. The phase shifts the
  // reading position: pixel 10 at phase 3 is compared with entry 13. The reference must therefore
  // reach 7 entries past the last pixel.
  int scoreOf(int k, std::uint8_t g) const {
    const std::uint8_t white = g > kBlackAbove ? 1 : 0;
    const auto at = static_cast<std::size_t>(k) + static_cast<std::size_t>(referencePhase_);
    return r_.configuration.stopToneReference[at] ^ white;
  }
  static bool isStopTone(int score) { return score < kStopScoreLow || score > kStopScoreHigh; }
  bool keyEndsAfterEveryPass() const { return member_ != CaptureMember::EgaVga; }

  // Two pixels per byte, the even one in the high nibble; stored after every odd pixel.
  void pack(std::span<std::uint8_t> bank, int k, std::uint8_t level) {
    // The cast drops the older pair's high nibble, so no reset is needed between bytes: levels 3
    // and 12 give 3 * 16 + 12 = 0x3C. This holds for levels up to 15.
    packedPair_ = static_cast<std::uint8_t>(packedPair_ * 16 + level);
    if (k % 2 == 1) bank[bankOffset_++] = packedPair_;
  }

  // Lines 0..799; the result is the line during which reception ended.
  int receiveLines() {
    reportReceiving();
    bankOffset_ = 0;
    // One pass gives -1 and two give 0, and in both cases the loop of extra passes is skipped.
    const int extra = passes_ - 2;
    for (int j = 0; j <= kLastLine; ++j) {
      const std::span<std::uint8_t> bank = picture_.image.bank(j % files::kBankCount);
      int stopScore = 0;
      for (int k = 0; k < files::kImageWidth; ++k) {
        tick();
        const std::uint8_t g = sample();
        stopScore += scoreOf(k, g);
        // Assigned, not added, which also clears the sum of the line before.
        lineSum_[static_cast<std::size_t>(k)] = g;
        display_->showSample(PassKind::First, j, k, g);
        // The raw level is stored at once, so the line has content even if reception ends before
        // the averaged pass, and with a single pass it is the final value.
        pack(bank, k, g);
      }
      // Goes back to the start of this row, because the averaged pass writes over the same bytes
      // and the next line uses the same offset in another bank.
      bankOffset_ -= files::kLineBytes;
      stepReferencePhase();
      display_->endPass();
      if (isStopTone(stopScore)) return j;
      if (r_.screen.console.keyPressed()) return j;
      correctLine();

      for (int n = 1; n <= extra; ++n) {
        stopScore = 0;
        for (int k = 0; k < files::kImageWidth; ++k) {
          tick();
          const std::uint8_t g = sample();
          stopScore += scoreOf(k, g);
          // Four levels of at most 15 add up to 60, which fits both the byte and the 96 entries of
          // the table.
          lineSum_[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(lineSum_[static_cast<std::size_t>(k)] + g);
          display_->showSample(PassKind::Extra, j, k, g);
        }
        correctLine();
        stepReferencePhase();
        display_->endPass();
        if (isStopTone(stopScore)) return j;
        if (keyEndsAfterEveryPass() && r_.screen.console.keyPressed()) return j;
      }

      // The last pass adds its sample directly to the stored sum: with two passes, 9 and 12 give
      // 21 / 2 = 10. No stop score is taken here, since the pixels shown and stored are means.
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
        if (keyEndsAfterEveryPass() && r_.screen.console.keyPressed()) return j;
      }

      if (j % 4 == 3) bankOffset_ += files::kLineBytes;
      display_->endLine(j);
      r_.screen.machine.status().setLinesReceived(j + 1);
    }
    return kLastLine;
  }

  void reportReceiving() {
    static constexpr std::array<int, 5> kLinesPerMinute = {60, 90, 120, 180, 240};
    platform::HostStatus& status = r_.screen.machine.status();
    const auto rate = static_cast<std::size_t>(r_.configuration.working.lineRate);
    // A line rate outside the table is reported as 0 instead of reading past its end. A factor of
    // 2 gives an index of cooperation of 576.
    status.setReception(rate < kLinesPerMinute.size() ? kLinesPerMinute[rate] : 0,
                        288 * r_.configuration.working.iocFactor);
    status.setState(platform::ReceptionState::Receiving);
  }

  void endOfPicture(int j) {
    r_.screen.machine.status().setState(platform::ReceptionState::Ended);
    files::FaxFileHeader& h = picture_.header;
    h.lineCount = static_cast<std::uint16_t>(j);
    h.reserved12 = 0;
    h.topLine = 0;
    h.displayMode = static_cast<std::uint8_t>(r_.configuration.working.displayMode);
    h.brightnessShift = 0;
    h.viewState = 1;
    // Each picture line counts as iocFactor scan lines: 400 lines at factor 2 are 800, which at
    // 120 a minute add 400 seconds.
    correctClockAfterCapture(r_.screen.machine, r_.configuration,
                             static_cast<std::uint16_t>(j * r_.configuration.working.iocFactor));
  }

  Receiver& r_;
  files::Picture& picture_;
  CaptureMember member_;
  std::uint8_t lastKey_ = ' ';
  int passes_;
  std::unique_ptr<LiveDisplay> display_;
  std::array<std::uint8_t, 96> divideTable_{};
  std::array<std::uint8_t, files::kImageWidth> lineSum_{};
  std::uint8_t packedPair_ = 0;
  std::size_t bankOffset_ = 0;
  int referencePhase_ = 0;
};

}  // namespace

// A new object for each call, so no phase, offset or key carries over from the call before.
std::uint8_t runCapture(Receiver& receiver, files::Picture& picture, CaptureMember member, std::uint16_t passes) {
  return Capture(receiver, picture, member, passes).run();
}

// With a battery clock the DOS clock is simply set from it. Without one, the length of the
// reception is worked out from the line count and added to the DOS time.
void correctClockAfterCapture(platform::Machine& machine, const config::Configuration& configuration,
                              std::uint16_t scanLines) {
  if (configuration.settings.rtcPresent != 0) {
    setDosClock(machine, readBatteryClock(machine));
    return;
  }
  // The seconds those lines took, in the program's signed 16-bit arithmetic.
  const auto n = static_cast<std::int16_t>(scanLines);
  using platform::wrapToInt16;
  // An unknown line rate leaves this at 0, and the clock is then set to the time just read.
  std::int16_t seconds = 0;
  switch (configuration.working.lineRate) {
    case LineRate::Lpm60: seconds = n; break;
    // Adding 1 before dividing rounds to the nearest second: 2 * 600 + 1 = 1201, divided by 3, is
    // 400. From 16384 lines on, the doubled count no longer fits in 16 bits.
    case LineRate::Lpm90: seconds = wrapToInt16(wrapToInt16(2 * n + 1) / 3); break;
    case LineRate::Lpm120: seconds = wrapToInt16(wrapToInt16(n + 1) / 2); break;
    case LineRate::Lpm180: seconds = wrapToInt16(wrapToInt16(n + 1) / 3); break;
    case LineRate::Lpm240: seconds = wrapToInt16(n / 4); break;
  }
  if (seconds < 0) return;  // a count the 16 bits could not hold: no correction
  ClockReading time = readDosClock(machine);
  time.second += seconds;
  setDosClock(machine, time);
}

}  // namespace korva::capture
