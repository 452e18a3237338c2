// What DOS needs from the host's file system: list a folder, open, create, read, write and
// size a file, rename (with or without replacing), remove, free space, make a folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korva::platform {

// Host paths are plain strings with '/' between folders, exactly as the host spells them;
// DosFiles builds them by joining a drive's folder with the host names of its entries.

enum class HostError : std::uint8_t {
  None = 0,
  NotFound,       // the entry or a folder on its way does not exist
  NotADirectory,  // a folder on the way is a file
  IsADirectory,   // a file operation on a folder
  AccessDenied,   // permissions, read-only file system
  Exists,         // the new name is taken
  NoSpace,        // the disk is full (no byte could be stored)
  TooManyOpen,    // the host ran out of file descriptors
  Io,             // anything else
};

template <class T>
struct HostResult {
  T value{};
  HostError error = HostError::None;
  bool ok() const { return error == HostError::None; }
};

// A moment in the host's local time, as a calendar shows it.
struct HostTimestamp {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;   // 1..12
  std::uint8_t day = 1;     // 1..31
  std::uint8_t hour = 0;    // 0..23
  std::uint8_t minute = 0;  // 0..59
  std::uint8_t second = 0;  // 0..59 (60 on a leap second)
};

enum class HostEntryKind : std::uint8_t { File, Directory, Other };

struct HostEntry {
  std::string name;  // the entry's own name, no folder
  HostEntryKind kind = HostEntryKind::Other;
  bool writable = true;  // the owner may write it (the DOS read-only attribute is its opposite)
  std::uint64_t size = 0;
  HostTimestamp modified;  // last change, local time
};

enum class HostOpenMode : std::uint8_t { Read, Write, ReadWrite };

// One open host file. Closing is destruction.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
  virtual HostResult<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  // Writes data at offset. On a full disk it stores what fits and returns that count without
  // an error; the error is NoSpace only when not one byte could be stored.
  virtual HostResult<std::size_t> writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual HostResult<std::uint64_t> size() = 0;
  // Cuts the file to, or extends it with zero bytes to, exactly `bytes`.
  virtual HostError resize(std::uint64_t bytes) = 0;
  // Pushes everything written so far to the disk.
  virtual HostError sync() = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Every entry of the folder except "." and "..", in no particular order.
  virtual HostResult<std::vector<HostEntry>> list(std::string_view folder) = 0;
  // The entry at path (symbolic links followed); its name is the last part of path.
  virtual HostResult<HostEntry> stat(std::string_view path) = 0;
  // Opens an existing regular file.
  virtual HostResult<std::unique_ptr<HostFile>> open(std::string_view path, HostOpenMode mode) = 0;
  // Creates a new empty file open for reading and writing; Exists when the name is taken.
  virtual HostResult<std::unique_ptr<HostFile>> createNew(std::string_view path) = 0;
  // Renames from over to in one step, replacing a file already called to, and makes the
  // change durable.
  virtual HostError replace(std::string_view from, std::string_view to) = 0;
  // Renames from to to; Exists when to is taken (never replaces).
  virtual HostError rename(std::string_view from, std::string_view to) = 0;
  // Removes a file (not a folder).
  virtual HostError remove(std::string_view path) = 0;
  virtual HostResult<std::uint64_t> freeSpace(std::string_view folder) = 0;
  virtual HostError makeDirectory(std::string_view path) = 0;
  // A tag for this run, unique among the runs alive on the host, and whether the run that
  // had a tag is still alive: temporaries carry it, so that a later start removes only what
  // runs that are gone left behind.
  virtual std::string runTag() { return "0"; }
  virtual bool runAlive(std::string_view /*tag*/) { return false; }
};

}  // namespace korva::platform
