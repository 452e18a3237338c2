// Pictures for tests: whole lines of one gray level.
#pragma once
#include <cstdint>

#include "files/memory_image.h"

namespace korva::test {

inline void fillLine(files::MemoryImage& image, int line, int level) {
  for (auto& b : image.line(line)) b = static_cast<std::uint8_t>(level * 0x11);
}

}  // namespace korva::test
