#include "host/printer/host_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

extern char** environ;

namespace korva::host {
namespace {
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kMaxJobNumber = 9999;
constexpr auto kPollStep = std::chrono::milliseconds(2);

std::string systemError(int error) {
  return std::strerror(error);
}

// What a command's wait status says; empty when it exited with 0.
std::string exitFailure(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0 ? std::string() : "the command exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return "the command was ended by signal " + std::to_string(WTERMSIG(status));
  return "the command ended abnormally";
}

}  // namespace

void reportPrinting(const std::string& message) {
  std::cerr << "korva: " << message << "\n";
}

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

HostPrinter::HostPrinter(PrinterTarget target, int portNumber, PrinterLimits limits)
    : target_(std::move(target)), portNumber_(portNumber), limits_(limits) {
  buffer_.reserve(kBufferBytes);
}

HostPrinter::~HostPrinter() {
  status_ = nullptr;
  if ((fd_ >= 0 || child_ > 0) && !endJob()) reportPrinting(jobName(jobNumber_) + " failed: " + failure_);
  checkLingeringCommands();
  for (const Lingering& command : lingering_) {
    if (!command.jobFailed) reportPrinting(jobName(command.job) + ": the command still runs; its outcome is not known");
  }
}

std::string HostPrinter::jobName(int job) const {
  std::string name = "LPT" + std::to_string(portNumber_) + " print job " + std::to_string(job);
  if (target_.kind == PrinterTarget::Kind::Command) name += " ('|" + target_.where + "')";
  return name;
}

// While the program runs its status carries the message (its hosts put it on standard error
// too); at the end, with no host left to show it, standard error alone.
void HostPrinter::tell(const std::string& message) {
  if (status_ != nullptr) {
    status_->reportProblem(message);
  } else {
    reportPrinting(message);
  }
}

bool HostPrinter::fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  return false;
}

bool HostPrinter::startJob() {
  // A job the port never ended cannot reach its driver any more.
  if ((fd_ >= 0 || child_ > 0) && !endJob()) tell(jobName(jobNumber_) + " failed: " + failure_);
  checkLingeringCommands();
  ++jobNumber_;
  failure_.clear();
  buffer_.clear();
  switch (target_.kind) {
    case PrinterTarget::Kind::NumberedFiles: return openNumberedFile();
    case PrinterTarget::Kind::Command: return startCommand();
    case PrinterTarget::Kind::Path: return openPath();
  }
  return false;
}

// Opened without blocking: a FIFO nobody reads is not ready rather than a hang, and a device
// or FIFO that stops taking bytes is found out by the stall limit.
bool HostPrinter::openPath() {
  // A device or pipe is written as it is; a plain file collects the jobs one after another.
  struct stat info {};
  const bool special = ::stat(target_.where.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  fd_ = special ? ::open(target_.where.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                : ::open(target_.where.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  jobPath_ = target_.where;
  if (fd_ < 0) return fail("cannot open " + target_.where + ": " + systemError(errno));
  return true;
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
    if (errno != EEXIST) return fail("cannot create " + path + ": " + systemError(errno));
  }
  return fail("every job number in " + target_.where + " is taken");
}

bool HostPrinter::startCommand() {
  // A command that ends early must not end the program with SIGPIPE: its writes then fail.
  // The command itself gets the default back, as from a shell.
  std::signal(SIGPIPE, SIG_IGN);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return fail("cannot make a pipe: " + systemError(errno));
  // Only the program's end of the pipe is non-blocking; the command reads as usual.
  ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::string shell = "/bin/sh", dashC = "-c", command = target_.where;
  char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  jobPath_.clear();
  if (failed != 0) {
    ::close(pipeEnds[1]);
    return fail("cannot start /bin/sh: " + systemError(failed));
  }
  child_ = pid;
  fd_ = pipeEnds[1];
  return true;
}

bool HostPrinter::takeByte(std::uint8_t value) {
  if (fd_ < 0 || !failure_.empty()) return false;
  buffer_.push_back(value);
  ++jobBytes_;
  if (buffer_.size() >= kBufferBytes) return flush();
  return true;
}

// Every write is checked; a target that takes nothing for the stall limit fails the job.
bool HostPrinter::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd target{fd_, POLLOUT, 0};
      const int ready = ::poll(&target, 1, static_cast<int>(limits_.stall.count()));
      if (ready == 0) {
        buffer_.clear();
        return fail("the target took no bytes for " + std::to_string(limits_.stall.count()) + " ms");
      }
      if (ready < 0 && errno != EINTR) {
        buffer_.clear();
        return fail(systemError(errno));
      }
      continue;  // room, or an error that the next write names
    }
    const int error = n < 0 ? errno : 0;
    buffer_.clear();
    if (error == EPIPE && child_ > 0) return fail("the command stopped reading before the end of the job");
    return fail(error != 0 ? systemError(error) : "the target took no bytes");
  }
  buffer_.clear();
  return true;
}

// A command that goes away with part of the job unread in the pipe lost that part, and one
// that reads nothing of it within the stall limit is as stuck as a full pipe. One that reads on
// is watched until the finish limit, then left to read the rest by itself.
bool HostPrinter::waitUntilRead(std::chrono::steady_clock::time_point giveUp) {
  int lastUnread = -1;
  auto lastProgress = std::chrono::steady_clock::now();
  bool progressed = false;
  for (;;) {
    int unread = 0;
    if (::ioctl(fd_, FIONREAD, &unread) != 0 || unread == 0) return true;
    pollfd target{fd_, 0, 0};
    if (::poll(&target, 1, 0) > 0 && (target.revents & POLLERR) != 0) {
      return fail("the command ended with " + std::to_string(unread) + " bytes of the job unread");
    }
    const auto now = std::chrono::steady_clock::now();
    if (lastUnread >= 0 && unread < lastUnread) {
      lastProgress = now;
      progressed = true;
    }
    lastUnread = unread;
    if (now - lastProgress >= limits_.stall) {
      return fail("the target took no bytes for " + std::to_string(limits_.stall.count()) + " ms");
    }
    if (progressed && now >= giveUp) return true;
    std::this_thread::sleep_for(kPollStep);
  }
}

bool HostPrinter::endJob() {
  // A job that failed already is not waited for: its command is only looked at once.
  const auto deadline =
      std::chrono::steady_clock::now() + (failure_.empty() ? limits_.finish : std::chrono::milliseconds::zero());
  if (fd_ >= 0) {
    if (failure_.empty() && flush() && child_ > 0) waitUntilRead(deadline);
    if (::close(fd_) != 0) fail("closing the job: " + systemError(errno));
    fd_ = -1;
  }
  buffer_.clear();
  if (child_ > 0) {
    int status = 0;
    pid_t ended = 0;
    for (;;) {
      ended = ::waitpid(child_, &status, WNOHANG);
      if (ended < 0 && errno == EINTR) continue;
      if (ended != 0 || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(kPollStep);
    }
    if (ended == child_) {
      // The exit status tells the most; what the pipe saw before stays in front of it.
      if (const std::string why = exitFailure(status); !why.empty()) failure_ += failure_.empty() ? why : "; " + why;
    } else if (ended == 0) {
      lingering_.push_back({child_, jobNumber_, !failure_.empty()});
    }
    child_ = -1;
  }
  if (failure_.empty() && status_ != nullptr) {
    status_->reportOutput("LPT" + std::to_string(portNumber_) + " job " + (jobPath_.empty() ? "|" + target_.where : jobPath_),
                          jobBytes_);
  }
  jobBytes_ = 0;
  return failure_.empty();
}

std::size_t HostPrinter::checkLingeringCommands() {
  std::erase_if(lingering_, [this](const Lingering& command) {
    int status = 0;
    pid_t ended = 0;
    do {
      ended = ::waitpid(command.pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) return false;
    if (ended == command.pid && !command.jobFailed) {
      if (const std::string why = exitFailure(status); !why.empty()) {
        tell(jobName(command.job) + " failed after the job was sent: " + why);
      }
    }
    return true;
  });
  return lingering_.size();
}

}  // namespace korva::host
