#include "host/files/posix_host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

namespace korva::host {

using platform::HostEntry;
using platform::HostEntryKind;
using platform::HostError;
using platform::HostFile;
using platform::HostOpenMode;
using platform::HostResult;

namespace {

HostError errorFromErrno(int error) {
  switch (error) {
    case 0:
      return HostError::None;
    case ENOENT:
      return HostError::NotFound;
    case ENOTDIR:
      return HostError::NotADirectory;
    case EISDIR:
      return HostError::IsADirectory;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return HostError::AccessDenied;
    case EEXIST:
    case ENOTEMPTY:
      return HostError::Exists;
    case ENOSPC:
    case EDQUOT:
      return HostError::NoSpace;
    case EMFILE:
    case ENFILE:
      return HostError::TooManyOpen;
    default:
      return HostError::Io;
  }
}

HostError lastError() { return errorFromErrno(errno); }

std::string_view lastPart(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

HostEntry entryFromStat(std::string_view name, const struct stat& info) {
  HostEntry entry;
  entry.name = std::string(name);
  if (S_ISREG(info.st_mode)) {
    entry.kind = HostEntryKind::File;
  } else if (S_ISDIR(info.st_mode)) {
    entry.kind = HostEntryKind::Directory;
  } else {
    entry.kind = HostEntryKind::Other;
  }
  // The owner's write bit, not access(): the program may run as root, which may write anything.
  entry.writable = (info.st_mode & S_IWUSR) != 0;
  entry.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  std::tm local{};
  const std::time_t modified = info.st_mtime;
  if (localtime_r(&modified, &local) != nullptr) {
    entry.modified.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    entry.modified.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    entry.modified.day = static_cast<std::uint8_t>(local.tm_mday);
    entry.modified.hour = static_cast<std::uint8_t>(local.tm_hour);
    entry.modified.minute = static_cast<std::uint8_t>(local.tm_min);
    entry.modified.second = static_cast<std::uint8_t>(local.tm_sec);
  }
  return entry;
}

// Makes a rename or a new entry in a folder survive a crash.
void syncFolder(std::string_view folder) {
  const int fd = ::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PosixHostFile : public HostFile {
 public:
  explicit PosixHostFile(int fd) : fd_(fd) {}
  ~PosixHostFile() override { ::close(fd_); }
  PosixHostFile(const PosixHostFile&) = delete;
  PosixHostFile& operator=(const PosixHostFile&) = delete;

  HostResult<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        return {done, lastError()};
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return {done};
  }

  HostResult<std::size_t> writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t put = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        // What was stored stays stored; the caller sees a short count.
        if (done > 0) return {done};
        return {0, lastError()};
      }
      if (put == 0) break;
      done += static_cast<std::size_t>(put);
    }
    return {done};
  }

  HostResult<std::uint64_t> size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return {0, lastError()};
    return {info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
  }

  HostError resize(std::uint64_t bytes) override {
    if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) return lastError();
    return HostError::None;
  }

  HostError sync() override {
    if (::fsync(fd_) == 0) return HostError::None;
    // Devices and pipes have nothing to sync.
    if (errno == EINVAL || errno == EROFS) return HostError::None;
    return lastError();
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

PosixHostFiles::PosixHostFiles() {
  // Past the limit the kernel sends SIGXFSZ, which would end the program with the picture and
  // the settings unsaved; ignored, the write fails with EFBIG and is reported as any write error.
  std::signal(SIGXFSZ, SIG_IGN);
}

HostResult<std::vector<HostEntry>> PosixHostFiles::list(std::string_view folder) {
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(std::string(folder).c_str()));
  if (!dir) return {{}, lastError()};
  std::vector<HostEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      if (errno != 0) return {{}, lastError()};
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), item->d_name, &info, 0) != 0) {
      // A dangling link or an entry that just went away: there, but nothing DOS can use.
      HostEntry entry;
      entry.name = std::string(name);
      entries.push_back(std::move(entry));
      continue;
    }
    entries.push_back(entryFromStat(name, info));
  }
  return {std::move(entries)};
}

HostResult<HostEntry> PosixHostFiles::stat(std::string_view path) {
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0) return {{}, lastError()};
  return {entryFromStat(lastPart(path), info)};
}

HostResult<std::unique_ptr<HostFile>> PosixHostFiles::open(std::string_view path, HostOpenMode mode) {
  int flags = O_RDONLY;
  if (mode == HostOpenMode::Write) flags = O_WRONLY;
  if (mode == HostOpenMode::ReadWrite) flags = O_RDWR;
  const int fd = ::open(std::string(path).c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {nullptr, lastError()};
  auto file = std::make_unique<PosixHostFile>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {nullptr, lastError()};
  if (S_ISDIR(info.st_mode)) return {nullptr, HostError::IsADirectory};
  return {std::move(file)};
}

HostResult<std::unique_ptr<HostFile>> PosixHostFiles::createNew(std::string_view path) {
  const int fd = ::open(std::string(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {nullptr, lastError()};
  return {std::make_unique<PosixHostFile>(fd)};
}

HostError PosixHostFiles::replace(std::string_view from, std::string_view to) {
  if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return lastError();
  syncFolder(folderOf(to));
  return HostError::None;
}

HostError PosixHostFiles::rename(std::string_view from, std::string_view to) {
  const std::string source(from);
  const std::string target(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    syncFolder(folderOf(to));
    return HostError::None;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
  // File systems without a no-replace rename: look first (a race, but the best they allow).
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return HostError::Exists;
  if (::rename(source.c_str(), target.c_str()) != 0) return lastError();
  syncFolder(folderOf(to));
  return HostError::None;
}

HostError PosixHostFiles::remove(std::string_view path) {
  if (::unlink(std::string(path).c_str()) != 0) return lastError();
  return HostError::None;
}

HostResult<std::uint64_t> PosixHostFiles::freeSpace(std::string_view folder) {
  struct statvfs info {};
  if (::statvfs(std::string(folder).c_str(), &info) != 0) return {0, lastError()};
  return {static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize)};
}

HostError PosixHostFiles::makeDirectory(std::string_view path) {
  if (::mkdir(std::string(path).c_str(), 0777) != 0) return lastError();
  return HostError::None;
}

std::string PosixHostFiles::runTag() { return std::to_string(::getpid()); }

bool PosixHostFiles::runAlive(std::string_view tag) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), pid);
  if (error != std::errc{} || end != tag.data() + tag.size() || pid <= 0) return false;
  // EPERM: the process exists but belongs to someone else.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace korva::host
