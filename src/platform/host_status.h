// What the program tells its host about reception, outside the emulated screen: the state,
// the line rate and IOC, the lines received, the AutoStart picture, the signal's tone and SNR,
// the last file written or print job sent, and the last problem. Any layer reports through
// the machine's HostStatus; the host shows it (a window title, a progress line) and may
// listen for changes.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace korva::platform {

class MachineClock;

enum class ReceptionState : std::uint8_t { Idle, AwaitingStartTone, Phasing, Receiving, Ended };

struct StatusReport {
  ReceptionState state = ReceptionState::Idle;
  std::uint64_t stateSince = 0;  // machine counts at the last change of state
  int linesPerMinute = 0;        // 0 until a capture has started
  int ioc = 0;
  int linesReceived = 0;     // of kStatusLines
  int autoStartPicture = 0;  // 0 outside AutoStart
  std::string autoStartFile;
  std::optional<double> toneHz;  // the signal's mean tone, while there is one
  std::optional<double> snrDb;
  std::string lastOutput;  // "NAME, N bytes" of the last file written or print job sent
  std::string problem;     // the last thing that went wrong, one line
};

inline constexpr int kStatusLines = 800;

enum class StatusChange : std::uint8_t { State, Lines, Reception, AutoStart, Signal, Output, Problem };

class StatusListener {
 public:
  virtual ~StatusListener() = default;
  // Called after every change, on the thread that reported it, with the report as it now is.
  virtual void statusChanged(const StatusReport& report, StatusChange change) = 0;
};

class HostStatus {
 public:
  explicit HostStatus(const MachineClock& clock) : clock_(clock) {}

  // Reports from then on go to `listener` (nothing for nullptr). Reports come from the
  // program's thread and from a recording's read-ahead threads, one at a time; once this
  // returns no report is still being made to the listener before, so it may be destroyed.
  void setListener(StatusListener* listener);

  void setState(ReceptionState state);
  void setReception(int linesPerMinute, int ioc);
  void setLinesReceived(int lines);
  void setAutoStart(int pictureNumber, std::string file);
  void setSignal(std::optional<double> toneHz, std::optional<double> snrDb);
  // A file written or a print job sent, with its size.
  void reportOutput(const std::string& name, std::uint64_t bytes);
  // Something went wrong that the program's own screens do not say: one line, no newline.
  void reportProblem(std::string text);

  StatusReport report() const;

 private:
  template <typename Change>
  void update(StatusChange what, Change change);

  const MachineClock& clock_;
  mutable std::mutex mutex_;  // the report
  StatusReport report_;
  // Held while a report is made, so that reports come one at a time and a listener is let go
  // only between them; recursive, as a listener may itself report.
  std::recursive_mutex listenerMutex_;
  StatusListener* listener_ = nullptr;
};

// The report in one line, as a window title or a progress line shows it.
std::string describeStatus(const StatusReport& report);
const char* stateName(ReceptionState state);

}  // namespace korva::platform
