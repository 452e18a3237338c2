#include "host/printer/host_printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

extern char** environ;

namespace korva::host {
namespace {
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kMaxJobNumber = 9999;
}  // namespace

std::optional<PrinterTarget> parsePrinterTarget(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '|') {
    const std::size_t start = text.find_first_not_of(' ', 1);
    if (start == std::string::npos) return std::nullopt;
    return PrinterTarget{PrinterTarget::Kind::Command, text.substr(start)};
  }
  struct stat info {};
  if (::stat(text.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return PrinterTarget{PrinterTarget::Kind::NumberedFiles, text};
  }
  return PrinterTarget{PrinterTarget::Kind::Path, text};
}

HostPrinter::HostPrinter(PrinterTarget target, int portNumber) : target_(std::move(target)), portNumber_(portNumber) {
  buffer_.reserve(kBufferBytes);
}

HostPrinter::~HostPrinter() {
  endJob();
}

bool HostPrinter::startJob() {
  endJob();
  writeFailed_ = false;
  switch (target_.kind) {
    case PrinterTarget::Kind::NumberedFiles: return openNumberedFile();
    case PrinterTarget::Kind::Command: return startCommand();
    case PrinterTarget::Kind::Path: {
      // A device or pipe is written as it is; a plain file collects the jobs one after another.
      struct stat info {};
      const bool special = ::stat(target_.where.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
      fd_ = special ? ::open(target_.where.c_str(), O_WRONLY | O_CLOEXEC)
                    : ::open(target_.where.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      jobPath_ = target_.where;
      return fd_ >= 0;
    }
  }
  return false;
}

bool HostPrinter::openNumberedFile() {
  for (int number = 1; number <= kMaxJobNumber; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "LPT%d-%04d.PRN", portNumber_, number);
    const std::string path = target_.where + "/" + name;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      jobPath_ = path;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool HostPrinter::startCommand() {
  // A command that ends early must not end the program with SIGPIPE: its writes then fail.
  std::signal(SIGPIPE, SIG_IGN);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  std::string shell = "/bin/sh", dashC = "-c", command = target_.where;
  char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  if (failed != 0) {
    ::close(pipeEnds[1]);
    return false;
  }
  child_ = pid;
  fd_ = pipeEnds[1];
  jobPath_.clear();
  return true;
}

bool HostPrinter::takeByte(std::uint8_t value) {
  if (fd_ < 0 || writeFailed_) return false;
  buffer_.push_back(value);
  ++jobBytes_;
  if (buffer_.size() >= kBufferBytes) return flush();
  return true;
}

bool HostPrinter::flush() {
  std::size_t done = 0;
  while (done < buffer_.size() && !writeFailed_) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeFailed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return !writeFailed_;
}

void HostPrinter::endJob() {
  bool sent = false;
  if (fd_ >= 0) {
    sent = flush();
    ::close(fd_);
    fd_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  if (sent && status_ != nullptr) {
    status_->reportOutput(
        "LPT" + std::to_string(portNumber_) + " job " + (jobPath_.empty() ? "|" + target_.where : jobPath_), jobBytes_);
  }
  jobBytes_ = 0;
}

}  // namespace korva::host
