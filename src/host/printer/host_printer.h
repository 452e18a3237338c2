// Where an LPT port's printer output goes on the host: a new numbered file per job in a
// folder (LPT2-0001.PRN, ...; never overwriting), a named file that every job is appended
// to, a device such as /dev/usb/lp0, or a command that reads each job on its standard input.
#pragma once
#include <sys/types.h>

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

class HostPrinter final : public platform::Printer {
 public:
  // `portNumber` 1..3 names the numbered files (LPT1-0001.PRN).
  HostPrinter(PrinterTarget target, int portNumber);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  bool startJob() override;
  bool takeByte(std::uint8_t value) override;
  void endJob() override;

  // Where a finished job is reported (file or command, and its size).
  void reportTo(platform::HostStatus& status) { status_ = &status; }

  // The file the last job went to (empty for a command).
  const std::string& lastJobPath() const { return jobPath_; }

 private:
  bool openNumberedFile();
  bool startCommand();
  bool flush();

  PrinterTarget target_;
  int portNumber_;
  int fd_ = -1;
  pid_t child_ = -1;
  bool writeFailed_ = false;
  std::string jobPath_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t jobBytes_ = 0;
  platform::HostStatus* status_ = nullptr;
};

}  // namespace korva::host
