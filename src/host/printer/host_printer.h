// Where an LPT port's printer output goes on the host: a new numbered file per job in a
// folder (LPT2-0001.PRN, ...; never overwriting), a named file that every job is appended
// to, a device such as /dev/usb/lp0, or a command that reads each job on its standard input.
// Printing never holds the machine for long: a target that takes no bytes for a while is not
// ready, and a command still running at the end of its job is left to finish on its own.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_status.h"
#include "platform/pc/parallel_port.h"

namespace korva::host {

struct PrinterTarget {
  enum class Kind : std::uint8_t { NumberedFiles, Path, Command };
  Kind kind = Kind::NumberedFiles;
  std::string where;  // the folder, the file or device, or the shell command
};

// "|lp -o raw" is a command; anything else a path (a folder gets numbered files). An empty
// text or a lone "|" gives nothing.
std::optional<PrinterTarget> parsePrinterTarget(const std::string& text);

// How long printing may hold the machine, in real time.
struct PrinterLimits {
  // A target that takes no byte for this long fails the job (a command too, when the job's end
  // sits unread in its pipe): the port shows it off line.
  std::chrono::milliseconds stall{3000};
  // The end of a job waits this long for a command to read the rest of the job and exit; its
  // exit status then decides the job. A command still reading or running is left to finish,
  // and a failure of it is reported once it is seen to end.
  std::chrono::milliseconds finish{2000};
};

class HostPrinter final : public platform::Printer {
 public:
  // `portNumber` 1..3 names the numbered files (LPT1-0001.PRN) and the reports.
  HostPrinter(PrinterTarget target, int portNumber, PrinterLimits limits = {});
  // Ends a job still open and looks once more at the commands of earlier jobs; those still
  // running are left to finish.
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  bool startJob() override;
  bool takeByte(std::uint8_t value) override;
  bool endJob() override;

  // Where a finished job is reported (file or command, and its size).
  void reportTo(platform::HostStatus& status) { status_ = &status; }

  // The file the last job went to (empty for a command).
  const std::string& lastJobPath() const { return jobPath_; }
  // Why the last job failed; empty when it did not.
  const std::string& lastFailure() const { return failure_; }
  // Looks at the commands of earlier jobs that were still running when their job ended, and
  // reports each that has ended in failure. Returns how many still run.
  std::size_t checkLingeringCommands();

 private:
  struct Lingering {
    pid_t pid;
    int job;
    bool jobFailed;  // the driver heard of the job's failure already
  };

  bool openNumberedFile();
  bool openPath();
  bool startCommand();
  bool flush();
  bool waitUntilRead(std::chrono::steady_clock::time_point giveUp);
  bool fail(std::string why);
  void tell(const std::string& message);
  std::string jobName(int job) const;

  PrinterTarget target_;
  int portNumber_;
  PrinterLimits limits_;
  int fd_ = -1;
  pid_t child_ = -1;
  int jobNumber_ = 0;
  std::string failure_;
  std::string jobPath_;
  std::vector<std::uint8_t> buffer_;
  std::vector<Lingering> lingering_;
  std::uint64_t jobBytes_ = 0;
  platform::HostStatus* status_ = nullptr;
};

// The one place where printing speaks once no driver can hear it (a command that ran on after
// its job, a job that ended without its driver): a line on standard error.
void reportPrinting(const std::string& message);

}  // namespace korva::host
