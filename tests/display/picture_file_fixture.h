// Picture files for the file manager's and the frame loops' tests: every line of one gray
// level that its number decides, so that a frame or a screen shows which lines it holds.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "files/fax_file_header.h"
#include "support/test_support.h"

namespace korva::display {

// The level of line `line` of the picture numbered `seed`.
inline int levelOfLine(int seed, int line) {
  return (line / 8 + seed * 5) % 16;
}

// A .FAX file of the picture `seed` with the header the test adjusts.
inline void writePictureFile(const std::filesystem::path& path, int seed,
                             const std::function<void(files::FaxFileHeader&)>& adjust = {}) {
  files::FaxFileHeader header;
  header.lineCount = 799;
  if (adjust) adjust(header);
  const files::FaxHeaderBytes head = files::serializeFaxFileHeader(header);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  const std::uint32_t block = files::faxBlockBytes(header.lineCount);
  for (int bank = 0; bank < 4; ++bank) {
    for (std::uint32_t row = 0; row < block / 320; ++row) {
      const int line = static_cast<int>(row) * 4 + bank;
      bytes.insert(bytes.end(), 320, static_cast<std::uint8_t>(levelOfLine(seed, line) * 0x11));
    }
  }
  test::writeFileBytes(path, bytes);
}

}  // namespace korva::display
