// DOS file services over the host's folders: drive letters, 8.3 names matched without regard
// to case, handles, directory search, free space, full path expansion, and safe replacement
// of files written through create (a hidden temporary renamed over the target on close).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host_files.h"

namespace korva::platform {

// The DOS error codes (INT 21h, AX on return with carry set).
enum class DosError : std::uint16_t {
  None = 0,
  InvalidFunction = 1,  // a seek to before the start of the file, an unknown seek origin
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  InvalidDrive = 15,
  NotSameDevice = 17,  // rename across drives
  NoMoreFiles = 18,
  WriteFault = 29,
  ReadFault = 30,
};

template <class T>
struct DosResult {
  T value{};
  DosError error = DosError::None;
  bool ok() const { return error == DosError::None; }
};

enum class DosAccess : std::uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class DosSeek : std::uint8_t { Start = 0, Current = 1, End = 2 };

namespace dosattr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace dosattr

struct DosFindResult {
  std::string name;  // 8.3, upper case, "NAME.EXT" (or "." and ".." in a subfolder)
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;  // 0xFFFFFFFF for a host file of 4 GiB or more
  std::uint16_t time = 0;  // DOS packed time of the last change: hour << 11 | minute << 5 | second / 2
  std::uint16_t date = 0;  // DOS packed date: (year - 1980) << 9 | month << 5 | day
};

// What findNext continues from: the matches of findFirst, taken when findFirst ran.
struct DosFindState {
  std::vector<DosFindResult> matches;
  std::size_t next = 0;
};

// DOS packed time and date of a host timestamp; years before 1980 give 1 Jan 1980 00:00:00,
// years after 2107 give 31 Dec 2107 23:59:58.
std::uint16_t packDosTime(const HostTimestamp& stamp);
std::uint16_t packDosDate(const HostTimestamp& stamp);

// Whether `name` is one valid 8.3 file name in any case ("WX01.FAX", "ab"): no drive, no
// folder, no wildcard, nothing DOS would change but the case ("NAME." is not).
bool isDosFileName(std::string_view name);

// Names: "C:\DIR\NAME.EXT", "C:NAME", "\DIR\NAME", "DIR\NAME", "NAME"; '/' works as '\'. Each
// part is a valid 8.3 name (letters are upper-cased; "." and ".." step through folders).
// A bad folder part gives PathNotFound, a bad last part FileNotFound, an unmapped drive
// InvalidDrive. Host entries whose names, upper-cased, are not valid 8.3 names do not exist
// for DOS; of several host entries that differ only in case the one spelt in upper case wins,
// else the first in byte order.
class DosFiles {
 public:
  static constexpr std::uint16_t kFirstHandle = 5;   // 0..4 are the standard devices
  static constexpr std::size_t kHandleCount = 15;    // handles 5..19
  static constexpr std::size_t kMaxPathLength = 127; // longest fully qualified path, "C:\..."

  explicit DosFiles(HostFiles& host);
  // Closes every handle still open; files being written through create are dropped and the
  // files they would have replaced stay as they were.
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Drive letters map to host folders; C: must be mapped (the app maps it to the folder the
  // program started in). Letters in either case; mapping again moves the drive to its root.
  // Mapping removes the temporaries that runs no longer alive left in the drive's root, and
  // the first create in another folder those in that folder.
  void mapDrive(char letter, std::string hostFolder);
  bool driveExists(char letter) const;
  char currentDrive() const;  // 'C' at start
  // DOS function 0Eh: InvalidDrive when the letter is not mapped.
  DosError selectDrive(char letter);

  // Opens an existing file; Write and ReadWrite change it in place. Handles are 5 and up.
  DosResult<std::uint16_t> open(std::string_view name, DosAccess access);
  // Creates a file or replaces one, open for reading and writing. The bytes go to a hidden
  // temporary beside the target (".NAME.EXT.TAG-N.tmp", TAG the host's run tag, N the first
  // free number); close moves it over the target. Until then the old file, if any, is
  // untouched.
  DosResult<std::uint16_t> create(std::string_view name);
  // Bytes read, 0 at the end of the file; at most 65535 per call, as CX holds.
  DosResult<std::uint16_t> read(std::uint16_t handle, std::span<std::uint8_t> buffer);
  // Bytes written, fewer on a full disk (no error then). At most 65535 per call. Writing
  // no bytes cuts or extends the file to the current position, as DOS does.
  DosResult<std::uint16_t> write(std::uint16_t handle, std::span<const std::uint8_t> data);
  // The new position from the start. Positions before the start give InvalidFunction and
  // leave the position as it was; positions past the end are allowed.
  DosResult<std::uint32_t> seek(std::uint16_t handle, std::int32_t offset, DosSeek origin);
  // For a handle from create: WriteFault when a write came up short or failed or the file
  // could not be stored, in which case the old file stays exactly as it was.
  DosError close(std::uint16_t handle);
  // Renames or moves a file (or folder) on one drive; AccessDenied when the new name is taken.
  DosError rename(std::string_view from, std::string_view to);
  // Removes a file; AccessDenied for folders and read-only files.
  DosError remove(std::string_view name);
  // Directory search. The pattern's last part may hold '*' and '?' with DOS 8.3 semantics
  // ('?' also matches the blanks that pad a short name, so "WX??.FAX" finds WX.FAX; "*"
  // alone finds only names without an extension). Normal and read-only files always match;
  // folders only when kDirectory is asked, and then also "." and ".." in a subfolder (never
  // in the root). There are no hidden, system or volume label entries. Matches come in
  // name order, "." and ".." first. NoMoreFiles when nothing (more) matches.
  DosError findFirst(std::string_view pattern, std::uint8_t attributes, DosFindState& state, DosFindResult& result);
  DosError findNext(DosFindState& state, DosFindResult& result);
  // Bytes free on that drive's host folder; drive 0 means the current drive.
  DosResult<std::uint64_t> freeSpace(char drive);
  // "C:\PICS\WX.FAX": upper case, . and .. resolved, no check that anything exists (wildcards
  // stay in the last part). A trailing '\' is dropped except at the root.
  DosResult<std::string> fullPath(std::string_view name) const;
  // Changes the current directory of the named (or current) drive, not the current drive.
  DosError changeDirectory(std::string_view path);
  // "\" or "\PICS" for drive letter `drive` (0 = current drive); empty for an unmapped drive.
  std::string currentDirectory(char drive) const;
  // DOS function 39h: AccessDenied when the name is taken.
  DosError makeDirectory(std::string_view path);

 private:
  struct Drive {
    std::string hostFolder;
    std::vector<std::string> currentDir;  // DOS names from the root
  };
  struct OpenFile {
    std::unique_ptr<HostFile> file;
    DosAccess access = DosAccess::Read;
    std::uint32_t position = 0;
    bool replacing = false;    // from create: writes go to tempPath
    bool writeFailed = false;  // a write on a replacing handle came up short or failed
    std::string tempPath;
    std::string targetPath;
  };
  // A name split into its drive, its folders from the root and its last part.
  struct SplitName {
    char drive = 'C';
    std::vector<std::string> folders;
    std::string leaf;  // upper-cased, not yet checked
  };
  // Where a name lives on the host.
  struct Location {
    char drive = 'C';
    std::string hostFolder;           // host path of the folder holding the entry
    std::string dosName;              // canonical 8.3 name of the last part
    std::optional<HostEntry> entry;   // the host entry, when one matches
  };

  const Drive* findDrive(char letter) const;
  char driveLetterOrCurrent(char letter) const;
  DosResult<SplitName> splitName(std::string_view name) const;
  // The folders of split with its last part applied as one more step ("." and ".." too).
  DosResult<std::vector<std::string>> walkPath(const SplitName& split, bool wildcards) const;
  DosResult<std::string> resolveFolder(char drive, std::span<const std::string> folders) const;
  std::optional<HostEntry> findEntry(const std::string& hostFolder, const std::string& dosName) const;
  DosResult<Location> locate(std::string_view name) const;
  OpenFile* findHandle(std::uint16_t handle);
  bool hasFreeHandle() const;
  std::uint16_t allocateHandle(OpenFile file);
  void dropTemporary(OpenFile& file);
  // Once a run for each folder.
  void removeStaleTemporaries(const std::string& hostFolder);

  HostFiles& host_;
  std::array<std::optional<Drive>, 26> drives_;
  char currentDrive_ = 'C';
  std::array<std::optional<OpenFile>, kHandleCount> handles_;
  std::string runTag_;
  std::set<std::string> cleanFolders_;  // host folders whose stale temporaries are gone
  std::uint64_t temporaryCounter_ = 0;
};

}  // namespace korva::platform
