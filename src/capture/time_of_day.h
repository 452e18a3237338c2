// The DOS time of day around the demodulator: while it is installed the timer tick is masked
// and the DOS clock stands still, so the capture and the start-tone wait read the time
// before, count what passed, and set it afterwards by one rule.
#pragma once

namespace korva::platform {
class Machine;
}

namespace korva::capture {

struct ClockReading {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The battery clock's time (BCD), hundredths 0; a byte that is not BCD reads as 0.
ClockReading readBatteryClock(platform::Machine& machine);
ClockReading readDosClock(platform::Machine& machine);

// Sets the DOS clock to `time`, carrying seconds past 59 into the minutes, minutes past 59
// into the hours, and hours past 23 into the date, which moves on a day for each 24 hours.
void setDosClock(platform::Machine& machine, ClockReading time);

}  // namespace korva::capture
