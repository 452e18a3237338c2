#include "overlay/services/schedule_file.h"

#include <algorithm>

#include "platform/dos/dos_files.h"
#include "platform/dos/record_bytes.h"
#include "platform/machine.h"

namespace korva::overlay {
namespace {
constexpr std::size_t kStemBytes = 1 + kMaxStemLength;  // a length byte, then the characters
}  // namespace

ScheduleEntryBytes serializeScheduleEntry(const ui::ScheduleEntry& entry) {
  ScheduleEntryBytes bytes{};
  platform::RecordWriter w(bytes);
  for (std::int16_t field : {entry.month, entry.day, entry.year, entry.hour, entry.minute, entry.pictureCount}) {
    w.i16(field);
  }
  const std::size_t length = std::min(entry.fileStem.size(), kMaxStemLength);
  std::array<std::uint8_t, kStemBytes> stem{};
  stem[0] = static_cast<std::uint8_t>(length);
  std::copy_n(entry.fileStem.begin(), length, stem.begin() + 1);
  w.raw(stem);
  w.i16(entry.lastFileNumber);
  return bytes;
}

std::optional<ui::ScheduleEntry> parseScheduleEntry(std::span<const std::uint8_t, kScheduleEntrySize> bytes) {
  platform::RecordReader r(bytes);
  ui::ScheduleEntry entry;
  for (std::int16_t* field : {&entry.month, &entry.day, &entry.year, &entry.hour, &entry.minute, &entry.pictureCount}) {
    *field = r.i16();
  }
  std::array<std::uint8_t, kStemBytes> stem{};
  r.raw(stem);
  if (stem[0] > kMaxStemLength) return std::nullopt;
  entry.fileStem.assign(stem.begin() + 1, stem.begin() + 1 + stem[0]);
  entry.lastFileNumber = r.i16();
  return entry;
}

std::vector<std::uint8_t> serializeSchedule(const StoredSchedule& stored) {
  std::vector<std::uint8_t> bytes(kScheduleSignature.begin(), kScheduleSignature.end());
  for (const ui::ScheduleEntry& entry : stored.schedule) {
    const ScheduleEntryBytes e = serializeScheduleEntry(entry);
    bytes.insert(bytes.end(), e.begin(), e.end());
  }
  bytes.push_back(stored.quitWhenDone ? 1 : 0);
  return bytes;
}

std::optional<StoredSchedule> parseSchedule(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kScheduleFileSize) return std::nullopt;
  if (!std::equal(kScheduleSignature.begin(), kScheduleSignature.end(), bytes.begin())) return std::nullopt;
  StoredSchedule stored;
  std::size_t offset = kScheduleSignature.size();
  for (ui::ScheduleEntry& entry : stored.schedule) {
    const auto parsed = parseScheduleEntry(bytes.subspan(offset).first<kScheduleEntrySize>());
    if (!parsed) return std::nullopt;
    entry = *parsed;
    offset += kScheduleEntrySize;
  }
  const std::uint8_t quit = bytes[offset];
  if (quit > 1) return std::nullopt;
  stored.quitWhenDone = quit == 1;
  return stored;
}

StoredSchedule loadSchedule(platform::DosFiles& dos) {
  const auto opened = dos.open(kScheduleFileName, platform::DosAccess::Read);
  if (!opened.ok()) return {};
  // One byte more than a good file holds tells a longer file from a good one.
  std::vector<std::uint8_t> bytes(kScheduleFileSize + 1);
  const auto read = dos.read(opened.value, bytes);
  dos.close(opened.value);
  if (!read.ok()) return {};
  bytes.resize(read.value);
  return parseSchedule(bytes).value_or(StoredSchedule{});
}

bool saveSchedule(platform::DosFiles& dos, const StoredSchedule& stored) {
  const auto created = dos.create(kScheduleFileName);
  if (!created.ok()) return false;
  const std::vector<std::uint8_t> bytes = serializeSchedule(stored);
  const auto written = dos.write(created.value, bytes);
  const bool complete = written.ok() && written.value == bytes.size();
  const platform::DosError closed = dos.close(created.value);
  return complete && closed == platform::DosError::None;
}

}  // namespace korva::overlay
