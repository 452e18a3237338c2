// The two waits of unattended reception: awaitStartTone (settling, the schedule, the 300 Hz
// start-tone correlator with its time-of-day upkeep, the pause after the tone) and
// waitForPhasing (a white run, one recorded line, then lines until one clearly departs from
// the phasing lines; with auto-timing, the sender's line measured from the pulse's drift).
#pragma once
#include <cstdint>

#include "capture/receiver.h"
#include "ui/auto_start_state.h"

namespace korva::capture {

// Timer counts between two correlator samples: half a period of a 300.85 Hz alternation.
inline constexpr std::int16_t kStartToneSampleCounts = 3966;
// Sample pairs per correlator block (122 samples, 0.2028 s) and blocks per minute.
inline constexpr int kStartTonePairsPerBlock = 61;
inline constexpr int kStartToneBlocksPerMinute = 300;
// A block scoring beyond this (either sign) is the start tone.
inline constexpr std::int16_t kStartToneThreshold = 60;
// Phasing: white pixels in a row that mark the pulse.
inline constexpr int kPhasingWhiteRun = 12;

// Clears startToneHeard; settles for up to 12 s; while no picture is due, checks the
// schedule every 5 s (an entry that fires sets autoStartRemaining, autoFileStem, fileNumber
// and scheduleIndex, and a one-time entry is removed); then listens for the start tone with
// the demodulator installed, keeping the DOS time of day, and pauses 6 s after it. Returns
// early, without the pause, when a key is waiting; the key stays in the buffer.
void awaitStartTone(Receiver& receiver);

// Inside a capture, with the demodulator installed and pixelDeadline running on the capture's
// pixel clock: waits for a run of 12 white pixels, records the next line and returns at the
// end of the first line that departs clearly from the phasing lines (see PhasingEnd: clean,
// by more than 200 gray steps), so the capture that follows starts at the line start the
// phasing pulse marked. In noise the line start is checked against the mean of the phasing
// lines and moved on by whole pixels when the white run came late. A key ends the wait soon
// after (tested every 32 white-run attempts and after each compared line) and stays waiting.
// With the receiver's autoTiming, the pulse's edges are timed on every phasing line and the
// sender's line they show is handed to the receiver when phasing ends.
void waitForPhasing(Receiver& receiver);

// One pass of the schedule over the current date and time (year as the DOS date gives it,
// minutes since midnight): what awaitStartTone does every 5 s. Exposed for its tests.
void checkSchedule(ui::AutoStartState& autoStart, std::int16_t year, std::int16_t month, std::int16_t day,
                   std::int16_t minuteOfDay);

}  // namespace korva::capture
