#include "platform/dos/dos_files.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace korva::platform {

namespace {

constexpr std::size_t kMaxTransfer = 0xFFFF;         // CX of functions 3Fh and 40h
constexpr std::uint64_t kMaxPosition = 0xFFFFFFFF;  // CX:DX of function 42h
constexpr std::size_t kMaxInputLength = 255;
constexpr std::string_view kTemporaryEnd = ".tmp";

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](char c) { return upperAscii(c); });
  return result;
}

// The characters DOS allows in a file name, after upper-casing. Bytes above 127 are left out:
// host names are UTF-8 and would not mean the same thing in code page 437.
bool isNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  constexpr std::string_view kOthers = "!#$%&'()-@^_`{}~";
  return kOthers.find(c) != std::string_view::npos;
}

bool isNameField(std::string_view field, std::size_t maxLength, bool wildcards) {
  if (field.size() > maxLength) return false;
  return std::all_of(field.begin(), field.end(),
                     [&](char c) { return isNameChar(c) || (wildcards && (c == '?' || c == '*')); });
}

// The canonical form of one upper-cased name part, "NAME.EXT" or "NAME" ("NAME." loses its
// dot), or nothing when it is not a valid 8.3 name.
std::optional<std::string> canonicalName(std::string_view part, bool wildcards) {
  const std::size_t dot = part.find('.');
  const std::string_view stem = part.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
  if (stem.empty() || !isNameField(stem, 8, wildcards) || !isNameField(extension, 3, wildcards)) {
    return std::nullopt;
  }
  std::string result(stem);
  if (!extension.empty()) {
    result += '.';
    result += extension;
  }
  return result;
}

// The 11 characters of a directory entry's name field: name padded to 8, extension to 3.
// In a pattern '*' turns the rest of its field into '?'.
using NameField = std::array<char, 11>;

NameField fieldForm(std::string_view name) {
  NameField field;
  field.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), field.begin());
    return field;
  }
  const std::size_t dot = name.find('.');
  const auto fill = [&](std::string_view part, std::size_t start, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(field.begin() + static_cast<std::ptrdiff_t>(start + i),
                  field.begin() + static_cast<std::ptrdiff_t>(start + width), '?');
        return;
      }
      field[start + i] = part[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return field;
}

bool fieldMatches(const NameField& pattern, const NameField& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// The DOS name of a host entry, when its name is a valid 8.3 name in some case.
std::optional<std::string> dosNameOf(std::string_view hostName) {
  const std::string upper = upperAscii(hostName);
  const auto canonical = canonicalName(upper, false);
  if (!canonical || *canonical != upper) return std::nullopt;
  return canonical;
}

std::string joinHost(std::string_view folder, std::string_view name) {
  std::string result(folder);
  if (!result.empty() && result.back() != '/') result += '/';
  result += name;
  return result;
}

std::size_t qualifiedLength(std::span<const std::string> components) {
  std::size_t length = 3;  // "C:\"
  for (const auto& component : components) length += component.size() + 1;
  return components.empty() ? length : length - 1;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The hidden temporary a create writes before it replaces the target: ".NAME.EXT.TAG-N.tmp".
// A leading dot hides it from the host's listings and makes it no 8.3 name, so DOS never sees
// it either.
std::string temporaryName(std::string_view dosName, std::string_view runTag, std::uint64_t number) {
  std::string name = ".";
  name += dosName;
  name += '.';
  name += runTag;
  name += '-';
  name += std::to_string(number);
  name += kTemporaryEnd;
  return name;
}

// The run tag of a host name made by temporaryName; "" for the tagless ".NAME.EXT.N.tmp" of
// earlier versions; nothing when the name is not one of this program's temporaries.
std::optional<std::string> temporaryRunTag(std::string_view hostName) {
  if (hostName.size() <= 1 + kTemporaryEnd.size() || hostName.front() != '.' || !hostName.ends_with(kTemporaryEnd)) {
    return std::nullopt;
  }
  hostName.remove_prefix(1);
  hostName.remove_suffix(kTemporaryEnd.size());
  const std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view dosName = hostName.substr(0, dot);
  const std::string_view number = hostName.substr(dot + 1);
  const auto canonical = canonicalName(dosName, false);
  if (!canonical || *canonical != dosName) return std::nullopt;
  const std::size_t dash = number.find('-');
  if (dash == std::string_view::npos) {
    if (!allDigits(number)) return std::nullopt;
    return std::string();
  }
  if (!allDigits(number.substr(0, dash)) || !allDigits(number.substr(dash + 1))) return std::nullopt;
  return std::string(number.substr(0, dash));
}

DosFindResult toFindResult(std::string name, const HostEntry& entry) {
  DosFindResult result;
  result.name = std::move(name);
  if (entry.kind == HostEntryKind::Directory) {
    result.attributes = dosattr::kDirectory;
  } else {
    result.attributes = dosattr::kArchive;
    result.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.size, kMaxPosition));
  }
  if (!entry.writable) result.attributes |= dosattr::kReadOnly;
  result.time = packDosTime(entry.modified);
  result.date = packDosDate(entry.modified);
  return result;
}

DosError openError(HostError error) {
  switch (error) {
    case HostError::NotFound:
      return DosError::FileNotFound;
    case HostError::NotADirectory:
      return DosError::PathNotFound;
    case HostError::TooManyOpen:
      return DosError::TooManyOpenFiles;
    default:
      return DosError::AccessDenied;
  }
}

constexpr std::uint16_t kFirstYear = 1980;
constexpr std::uint16_t kLastYear = 2107;

}  // namespace

std::uint16_t packDosTime(const HostTimestamp& stamp) {
  if (stamp.year < kFirstYear) return 0;
  if (stamp.year > kLastYear) return static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29);
  const unsigned second = std::min<unsigned>(stamp.second, 59) / 2;
  return static_cast<std::uint16_t>((stamp.hour & 0x1F) << 11 | (stamp.minute & 0x3F) << 5 | second);
}

std::uint16_t packDosDate(const HostTimestamp& stamp) {
  if (stamp.year < kFirstYear) return static_cast<std::uint16_t>(1 << 5 | 1);
  if (stamp.year > kLastYear) return static_cast<std::uint16_t>((kLastYear - kFirstYear) << 9 | 12 << 5 | 31);
  return static_cast<std::uint16_t>((stamp.year - kFirstYear) << 9 | (stamp.month & 0x0F) << 5 | (stamp.day & 0x1F));
}

bool isDosFileName(std::string_view name) { return dosNameOf(name).has_value(); }

DosFiles::DosFiles(HostFiles& host) : host_(host), runTag_(host.runTag()) {}

DosFiles::~DosFiles() {
  for (auto& slot : handles_) {
    if (slot && slot->replacing) dropTemporary(*slot);
    slot.reset();
  }
}

void DosFiles::mapDrive(char letter, std::string hostFolder) {
  const char upper = upperAscii(letter);
  if (upper < 'A' || upper > 'Z') return;
  while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
  drives_[static_cast<std::size_t>(upper - 'A')] = Drive{std::move(hostFolder), {}};
  removeStaleTemporaries(drives_[static_cast<std::size_t>(upper - 'A')]->hostFolder);
}

void DosFiles::removeStaleTemporaries(const std::string& hostFolder) {
  if (!cleanFolders_.insert(hostFolder).second) return;
  const auto listing = host_.list(hostFolder);
  if (!listing.ok()) return;
  for (const auto& entry : listing.value) {
    if (entry.kind != HostEntryKind::File) continue;
    const auto tag = temporaryRunTag(entry.name);
    // A tagless one was left by an earlier version of the program, which named them by a count
    // alone; no run of this one is writing it.
    if (tag && (tag->empty() || !host_.runAlive(*tag))) host_.remove(joinHost(hostFolder, entry.name));
  }
}

bool DosFiles::driveExists(char letter) const { return findDrive(letter) != nullptr; }

char DosFiles::currentDrive() const { return currentDrive_; }

DosError DosFiles::selectDrive(char letter) {
  if (!driveExists(letter)) return DosError::InvalidDrive;
  currentDrive_ = upperAscii(letter);
  return DosError::None;
}

const DosFiles::Drive* DosFiles::findDrive(char letter) const {
  const char upper = upperAscii(letter);
  if (upper < 'A' || upper > 'Z') return nullptr;
  const auto& drive = drives_[static_cast<std::size_t>(upper - 'A')];
  return drive ? &*drive : nullptr;
}

char DosFiles::driveLetterOrCurrent(char letter) const { return letter == 0 ? currentDrive_ : upperAscii(letter); }

DosResult<DosFiles::SplitName> DosFiles::splitName(std::string_view name) const {
  if (name.size() > kMaxInputLength) return {{}, DosError::PathNotFound};
  const std::string upper = upperAscii(name);
  std::string_view rest = upper;
  SplitName split;
  split.drive = currentDrive_;
  if (rest.size() >= 2 && rest[1] == ':') {
    split.drive = rest[0];
    rest.remove_prefix(2);
  }
  const Drive* drive = findDrive(split.drive);
  if (drive == nullptr) return {{}, DosError::InvalidDrive};

  if (!rest.empty() && isSeparator(rest.front())) {
    rest.remove_prefix(1);
  } else {
    split.folders = drive->currentDir;
  }
  for (;;) {
    const auto separator = std::find_if(rest.begin(), rest.end(), isSeparator);
    if (separator == rest.end()) break;
    const std::string_view part(rest.begin(), separator);
    rest = std::string_view(separator + 1, rest.end());
    if (part == ".") continue;
    if (part == "..") {
      if (split.folders.empty()) return {{}, DosError::PathNotFound};
      split.folders.pop_back();
      continue;
    }
    auto canonical = canonicalName(part, false);
    if (!canonical) return {{}, DosError::PathNotFound};
    split.folders.push_back(std::move(*canonical));
  }
  split.leaf = std::string(rest);
  return {std::move(split)};
}

DosResult<std::vector<std::string>> DosFiles::walkPath(const SplitName& split, bool wildcards) const {
  std::vector<std::string> components = split.folders;
  if (split.leaf == "..") {
    if (components.empty()) return {{}, DosError::PathNotFound};
    components.pop_back();
  } else if (!split.leaf.empty() && split.leaf != ".") {
    auto canonical = canonicalName(split.leaf, wildcards);
    if (!canonical) return {{}, wildcards ? DosError::FileNotFound : DosError::PathNotFound};
    components.push_back(std::move(*canonical));
  }
  if (qualifiedLength(components) > kMaxPathLength) return {{}, DosError::PathNotFound};
  return {std::move(components)};
}

DosResult<std::string> DosFiles::resolveFolder(char drive, std::span<const std::string> folders) const {
  const Drive* mapped = findDrive(drive);
  if (mapped == nullptr) return {{}, DosError::InvalidDrive};
  std::string hostPath = mapped->hostFolder;
  for (const auto& folder : folders) {
    const auto entry = findEntry(hostPath, folder);
    if (!entry || entry->kind != HostEntryKind::Directory) return {{}, DosError::PathNotFound};
    hostPath = joinHost(hostPath, entry->name);
  }
  return {std::move(hostPath)};
}

std::optional<HostEntry> DosFiles::findEntry(const std::string& hostFolder, const std::string& dosName) const {
  // The upper-case spelling wins, so try it first without reading the whole folder.
  if (auto exact = host_.stat(joinHost(hostFolder, dosName)); exact.ok() && exact.value.kind != HostEntryKind::Other) {
    exact.value.name = dosName;
    return std::move(exact.value);
  }
  auto listing = host_.list(hostFolder);
  if (!listing.ok()) return std::nullopt;
  std::optional<HostEntry> best;
  for (auto& entry : listing.value) {
    if (entry.kind == HostEntryKind::Other) continue;
    const auto name = dosNameOf(entry.name);
    if (!name || *name != dosName) continue;
    if (!best || entry.name < best->name) best = std::move(entry);
  }
  return best;
}

DosResult<DosFiles::Location> DosFiles::locate(std::string_view name) const {
  auto split = splitName(name);
  if (!split.ok()) return {{}, split.error};
  auto leaf = canonicalName(split.value.leaf, false);
  if (!leaf) return {{}, DosError::FileNotFound};
  split.value.folders.push_back(*leaf);
  if (qualifiedLength(split.value.folders) > kMaxPathLength) return {{}, DosError::PathNotFound};
  split.value.folders.pop_back();
  auto folder = resolveFolder(split.value.drive, split.value.folders);
  if (!folder.ok()) return {{}, folder.error};
  Location location;
  location.drive = split.value.drive;
  location.hostFolder = std::move(folder.value);
  location.entry = findEntry(location.hostFolder, *leaf);
  location.dosName = std::move(*leaf);
  return {std::move(location)};
}

DosFiles::OpenFile* DosFiles::findHandle(std::uint16_t handle) {
  if (handle < kFirstHandle) return nullptr;
  const std::size_t index = handle - kFirstHandle;
  if (index >= handles_.size() || !handles_[index]) return nullptr;
  return &*handles_[index];
}

bool DosFiles::hasFreeHandle() const {
  return std::any_of(handles_.begin(), handles_.end(), [](const auto& slot) { return !slot.has_value(); });
}

std::uint16_t DosFiles::allocateHandle(OpenFile file) {
  const auto slot = std::find_if(handles_.begin(), handles_.end(), [](const auto& s) { return !s.has_value(); });
  *slot = std::move(file);
  return static_cast<std::uint16_t>(kFirstHandle + (slot - handles_.begin()));
}

void DosFiles::dropTemporary(OpenFile& file) {
  file.file.reset();
  host_.remove(file.tempPath);
}

DosResult<std::uint16_t> DosFiles::open(std::string_view name, DosAccess access) {
  HostOpenMode mode = HostOpenMode::Read;
  switch (access) {
    case DosAccess::Read:
      break;
    case DosAccess::Write:
      mode = HostOpenMode::Write;
      break;
    case DosAccess::ReadWrite:
      mode = HostOpenMode::ReadWrite;
      break;
    default:
      return {0, DosError::InvalidFunction};
  }
  const auto location = locate(name);
  if (!location.ok()) return {0, location.error};
  const auto& entry = location.value.entry;
  if (!entry) return {0, DosError::FileNotFound};
  if (entry->kind != HostEntryKind::File) return {0, DosError::AccessDenied};
  if (access != DosAccess::Read && !entry->writable) return {0, DosError::AccessDenied};
  if (!hasFreeHandle()) return {0, DosError::TooManyOpenFiles};

  auto opened = host_.open(joinHost(location.value.hostFolder, entry->name), mode);
  if (!opened.ok()) return {0, openError(opened.error)};
  OpenFile file;
  file.file = std::move(opened.value);
  file.access = access;
  return {allocateHandle(std::move(file))};
}

DosResult<std::uint16_t> DosFiles::create(std::string_view name) {
  const auto location = locate(name);
  if (!location.ok()) return {0, location.error};
  const auto& entry = location.value.entry;
  if (entry && (entry->kind != HostEntryKind::File || !entry->writable)) return {0, DosError::AccessDenied};
  if (!hasFreeHandle()) return {0, DosError::TooManyOpenFiles};

  // An existing file keeps its host spelling; a new one gets the DOS name.
  const std::string& folder = location.value.hostFolder;
  OpenFile file;
  file.access = DosAccess::ReadWrite;
  file.replacing = true;
  file.targetPath = joinHost(folder, entry ? entry->name : location.value.dosName);
  removeStaleTemporaries(folder);
  // Names already taken (by other runs, or left by this one) are stepped over, however many.
  while (!file.file) {
    file.tempPath = joinHost(folder, temporaryName(location.value.dosName, runTag_, ++temporaryCounter_));
    auto created = host_.createNew(file.tempPath);
    if (created.ok()) {
      file.file = std::move(created.value);
    } else if (created.error == HostError::NotFound) {
      return {0, DosError::PathNotFound};  // the folder went away since it was found
    } else if (created.error != HostError::Exists) {
      return {0, openError(created.error)};
    }
  }
  return {allocateHandle(std::move(file))};
}

DosResult<std::uint16_t> DosFiles::read(std::uint16_t handle, std::span<std::uint8_t> buffer) {
  OpenFile* file = findHandle(handle);
  if (file == nullptr) return {0, DosError::InvalidHandle};
  if (file->access == DosAccess::Write) return {0, DosError::AccessDenied};
  const std::size_t wanted =
      std::min({buffer.size(), kMaxTransfer, static_cast<std::size_t>(kMaxPosition - file->position)});
  const auto got = file->file->readAt(file->position, buffer.first(wanted));
  if (!got.ok()) return {0, DosError::ReadFault};
  const auto count = static_cast<std::uint16_t>(std::min(got.value, wanted));
  file->position += count;
  return {count};
}

DosResult<std::uint16_t> DosFiles::write(std::uint16_t handle, std::span<const std::uint8_t> data) {
  OpenFile* file = findHandle(handle);
  if (file == nullptr) return {0, DosError::InvalidHandle};
  if (file->access == DosAccess::Read) return {0, DosError::AccessDenied};
  if (data.empty()) {
    if (file->file->resize(file->position) == HostError::None) return {0};
    file->writeFailed = true;
    return {0, DosError::WriteFault};
  }
  const std::size_t wanted =
      std::min({data.size(), kMaxTransfer, static_cast<std::size_t>(kMaxPosition - file->position)});
  const auto stored = file->file->writeAt(file->position, data.first(wanted));
  if (!stored.ok()) {
    file->writeFailed = true;
    // A full disk is a short write of nothing, not an error, as DOS reports it.
    if (stored.error == HostError::NoSpace) return {0};
    return {0, DosError::WriteFault};
  }
  const auto count = static_cast<std::uint16_t>(std::min(stored.value, wanted));
  if (count < wanted) file->writeFailed = true;
  file->position += count;
  return {count};
}

DosResult<std::uint32_t> DosFiles::seek(std::uint16_t handle, std::int32_t offset, DosSeek origin) {
  OpenFile* file = findHandle(handle);
  if (file == nullptr) return {0, DosError::InvalidHandle};
  std::int64_t base = 0;
  switch (origin) {
    case DosSeek::Start:
      break;
    case DosSeek::Current:
      base = file->position;
      break;
    case DosSeek::End: {
      const auto size = file->file->size();
      if (!size.ok()) return {0, DosError::ReadFault};
      base = static_cast<std::int64_t>(std::min<std::uint64_t>(size.value, kMaxPosition));
      break;
    }
    default:
      return {0, DosError::InvalidFunction};
  }
  const std::int64_t position = base + offset;
  if (position < 0 || position > static_cast<std::int64_t>(kMaxPosition)) return {0, DosError::InvalidFunction};
  file->position = static_cast<std::uint32_t>(position);
  return {file->position};
}

DosError DosFiles::close(std::uint16_t handle) {
  if (findHandle(handle) == nullptr) return DosError::InvalidHandle;
  auto& slot = handles_[handle - kFirstHandle];
  OpenFile file = std::move(*slot);
  slot.reset();
  if (!file.replacing) return DosError::None;

  if (file.writeFailed || file.file->sync() != HostError::None) {
    dropTemporary(file);
    return DosError::WriteFault;
  }
  file.file.reset();
  if (host_.replace(file.tempPath, file.targetPath) != HostError::None) {
    host_.remove(file.tempPath);
    return DosError::WriteFault;
  }
  return DosError::None;
}

DosError DosFiles::rename(std::string_view from, std::string_view to) {
  const auto source = locate(from);
  if (!source.ok()) return source.error;
  if (!source.value.entry || source.value.entry->kind == HostEntryKind::Other) return DosError::FileNotFound;
  const auto target = locate(to);
  if (!target.ok()) return target.error;
  if (target.value.drive != source.value.drive) return DosError::NotSameDevice;
  if (target.value.entry) return DosError::AccessDenied;

  const HostError error = host_.rename(joinHost(source.value.hostFolder, source.value.entry->name),
                                       joinHost(target.value.hostFolder, target.value.dosName));
  switch (error) {
    case HostError::None:
      return DosError::None;
    case HostError::NotFound:
      return DosError::FileNotFound;
    default:
      return DosError::AccessDenied;
  }
}

DosError DosFiles::remove(std::string_view name) {
  const auto location = locate(name);
  if (!location.ok()) return location.error;
  const auto& entry = location.value.entry;
  if (!entry) return DosError::FileNotFound;
  if (entry->kind != HostEntryKind::File || !entry->writable) return DosError::AccessDenied;
  const HostError error = host_.remove(joinHost(location.value.hostFolder, entry->name));
  if (error == HostError::None) return DosError::None;
  return error == HostError::NotFound ? DosError::FileNotFound : DosError::AccessDenied;
}

DosError DosFiles::makeDirectory(std::string_view path) {
  const auto location = locate(path);
  if (!location.ok()) return location.error == DosError::FileNotFound ? DosError::PathNotFound : location.error;
  if (location.value.entry) return DosError::AccessDenied;
  const HostError error = host_.makeDirectory(joinHost(location.value.hostFolder, location.value.dosName));
  if (error == HostError::None) return DosError::None;
  return error == HostError::NotFound ? DosError::PathNotFound : DosError::AccessDenied;
}

DosError DosFiles::findFirst(std::string_view pattern, std::uint8_t attributes, DosFindState& state,
                             DosFindResult& result) {
  state = {};
  const auto split = splitName(pattern);
  if (!split.ok()) return split.error;
  const auto leaf = canonicalName(split.value.leaf, true);
  if (!leaf) return DosError::FileNotFound;
  const auto& folders = split.value.folders;
  std::vector<std::string> components = folders;
  components.push_back(*leaf);
  if (qualifiedLength(components) > kMaxPathLength) return DosError::PathNotFound;
  const auto folder = resolveFolder(split.value.drive, folders);
  if (!folder.ok()) return folder.error;
  auto listing = host_.list(folder.value);
  if (!listing.ok()) return DosError::PathNotFound;

  const bool wantFolders = (attributes & dosattr::kDirectory) != 0;
  const NameField wanted = fieldForm(*leaf);
  // One entry per DOS name: the upper-case spelling, else the first in byte order.
  std::map<std::string, HostEntry> byName;
  for (auto& entry : listing.value) {
    if (entry.kind == HostEntryKind::Other) continue;
    if (entry.kind == HostEntryKind::Directory && !wantFolders) continue;
    auto name = dosNameOf(entry.name);
    if (!name || !fieldMatches(wanted, fieldForm(*name))) continue;
    const auto found = byName.find(*name);
    if (found == byName.end()) {
      byName.emplace(std::move(*name), std::move(entry));
    } else if (found->second.name != found->first && (entry.name == found->first || entry.name < found->second.name)) {
      found->second = std::move(entry);
    }
  }

  // A subfolder shows its own entry and its parent's, as DOS keeps them on disk.
  if (wantFolders && !folders.empty()) {
    if (const auto self = host_.stat(folder.value); self.ok() && fieldMatches(wanted, fieldForm("."))) {
      state.matches.push_back(toFindResult(".", self.value));
    }
    const auto parentFolder = resolveFolder(split.value.drive, std::span(folders).first(folders.size() - 1));
    if (parentFolder.ok() && fieldMatches(wanted, fieldForm(".."))) {
      if (const auto parent = host_.stat(parentFolder.value); parent.ok()) {
        state.matches.push_back(toFindResult("..", parent.value));
      }
    }
  }
  for (const auto& [name, entry] : byName) state.matches.push_back(toFindResult(name, entry));
  return findNext(state, result);
}

DosError DosFiles::findNext(DosFindState& state, DosFindResult& result) {
  if (state.next >= state.matches.size()) return DosError::NoMoreFiles;
  result = state.matches[state.next++];
  return DosError::None;
}

DosResult<std::uint64_t> DosFiles::freeSpace(char drive) {
  const Drive* mapped = findDrive(driveLetterOrCurrent(drive));
  if (mapped == nullptr) return {0, DosError::InvalidDrive};
  const auto free = host_.freeSpace(mapped->hostFolder);
  if (!free.ok()) return {0, DosError::InvalidDrive};
  return {free.value};
}

DosResult<std::string> DosFiles::fullPath(std::string_view name) const {
  if (name.empty()) return {{}, DosError::PathNotFound};
  const auto split = splitName(name);
  if (!split.ok()) return {{}, split.error};
  const auto components = walkPath(split.value, true);
  if (!components.ok()) return {{}, components.error};
  std::string path{split.value.drive, ':', '\\'};
  for (std::size_t i = 0; i < components.value.size(); ++i) {
    if (i > 0) path += '\\';
    path += components.value[i];
  }
  return {std::move(path)};
}

DosError DosFiles::changeDirectory(std::string_view path) {
  if (path.empty()) return DosError::PathNotFound;
  const auto split = splitName(path);
  if (!split.ok()) return split.error;
  auto components = walkPath(split.value, false);
  if (!components.ok()) return components.error;
  const auto folder = resolveFolder(split.value.drive, components.value);
  if (!folder.ok()) return folder.error;
  drives_[static_cast<std::size_t>(split.value.drive - 'A')]->currentDir = std::move(components.value);
  return DosError::None;
}

std::string DosFiles::currentDirectory(char drive) const {
  const Drive* mapped = findDrive(driveLetterOrCurrent(drive));
  if (mapped == nullptr) return {};
  std::string path = "\\";
  for (std::size_t i = 0; i < mapped->currentDir.size(); ++i) {
    if (i > 0) path += '\\';
    path += mapped->currentDir[i];
  }
  return path;
}

}  // namespace korva::platform
