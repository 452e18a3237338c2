// The AutoStart schedule kept across runs: the six 21-byte schedule entries and the "quit
// when done" choice in KORVA.SCH beside the settings file, written through a safe replace.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/auto_start_state.h"

namespace korva::platform {
class DosFiles;
}  // namespace korva::platform

namespace korva::overlay {

inline constexpr std::string_view kScheduleFileName = "KORVA.SCH";
inline constexpr std::size_t kScheduleEntrySize = 21;
inline constexpr std::size_t kMaxStemLength = 6;
// A signature, the six entries, the quit-when-done byte.
inline constexpr std::array<std::uint8_t, 4> kScheduleSignature = {'K', 'S', 'C', '1'};
inline constexpr std::size_t kScheduleFileSize =
    kScheduleSignature.size() + ui::kScheduleEntries * kScheduleEntrySize + 1;

using ScheduleEntryBytes = std::array<std::uint8_t, kScheduleEntrySize>;

// Field by field, little-endian: month, day, year, hour, minute, pictureCount (signed words),
// the stem as a length byte and six characters, lastFileNumber. A stem longer than six
// characters is cut.
ScheduleEntryBytes serializeScheduleEntry(const ui::ScheduleEntry& entry);
// Nothing when the length byte is above 6.
std::optional<ui::ScheduleEntry> parseScheduleEntry(std::span<const std::uint8_t, kScheduleEntrySize> bytes);

struct StoredSchedule {
  std::array<ui::ScheduleEntry, ui::kScheduleEntries> schedule{};
  bool quitWhenDone = false;
};

std::vector<std::uint8_t> serializeSchedule(const StoredSchedule& stored);
// Nothing for a file of another size or signature, a stem length above 6 or a quit byte
// other than 0 or 1.
std::optional<StoredSchedule> parseSchedule(std::span<const std::uint8_t> bytes);

// The stored schedule, or an empty one (and no quitting) when the file is missing or broken.
StoredSchedule loadSchedule(platform::DosFiles& dos);
// Replaces the file; the old one stays whole when the write fails. False then.
bool saveSchedule(platform::DosFiles& dos, const StoredSchedule& stored);

}  // namespace korva::overlay
