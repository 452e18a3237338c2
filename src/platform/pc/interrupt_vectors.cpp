#include "platform/pc/interrupt_vectors.h"

#include <algorithm>

namespace korva::platform {

void InterruptHandlers::place(FarPointer at, InterruptHandler handler) {
  remove(at);
  entries_.push_back({at, std::move(handler)});
  lastFound_ = nullptr;
}

FarPointer InterruptHandlers::add(InterruptHandler handler) {
  const FarPointer at{nextOffset_, kProgramCodeSegment};
  nextOffset_ = static_cast<std::uint16_t>(nextOffset_ + 0x10);
  place(at, std::move(handler));
  return at;
}

void InterruptHandlers::remove(FarPointer at) {
  std::erase_if(entries_, [&](const Entry& e) { return e.at == at; });
  lastFound_ = nullptr;
}

}  // namespace korva::platform
