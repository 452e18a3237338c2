#include "files/fax_file_list.h"

#include <algorithm>
#include <numeric>

#include "platform/dos/dos_files.h"

namespace korva::files {

void FaxFileList::scan(platform::DosFiles& dos, std::string_view prefix, bool byDate) {
  using namespace platform::dosattr;
  entries_.clear();
  platform::DosFindState search;
  platform::DosFindResult found;
  const std::string pattern = std::string(prefix) + "*.FAX";
  constexpr std::uint8_t kEveryAttribute = kReadOnly | kHidden | kSystem | kVolume | kDirectory | kArchive;
  std::size_t examined = 0;
  for (auto error = dos.findFirst(pattern, kEveryAttribute, search, found);
       error == platform::DosError::None && examined < kMaxListedFiles; error = dos.findNext(search, found)) {
    ++examined;
    if ((found.attributes & kDirectory) != 0) continue;
    FaxFileEntry entry;
    entry.name = found.name;
    entry.size = found.size;
    entry.dateTime = static_cast<std::uint32_t>(found.date) << 16 | found.time;
    entries_.push_back(std::move(entry));
  }
  sort(byDate);
}

void FaxFileList::sort(bool byDate) {
  // Entries taken in table order, each put in front of the first placed one whose key is not
  // smaller: a stable sort of the table read backwards.
  order_.resize(entries_.size());
  std::iota(order_.rbegin(), order_.rend(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    // Times compare unsigned, so that files from 2044 on still come after older ones.
    if (byDate) return entries_[a].dateTime < entries_[b].dateTime;
    return entries_[a].name < entries_[b].name;
  });
}

void FaxFileList::remove(std::size_t position, bool byDate) {
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(order_[position]));
  sort(byDate);
}

std::size_t FaxFileList::tagCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const FaxFileEntry& e) { return e.tagged; }));
}

void FaxFileList::tagAll(bool tagged) {
  for (auto& entry : entries_) entry.tagged = tagged;
}

std::optional<std::string> faxNameForStem(std::string_view stem) {
  std::string name(stem);
  name += ".FAX";
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  if (!platform::isDosFileName(name)) return std::nullopt;
  return name;
}

}  // namespace korva::files
