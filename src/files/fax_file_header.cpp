#include "files/fax_file_header.h"

#include "platform/dos/record_bytes.h"

namespace korva::files {

FaxHeaderBytes serializeFaxFileHeader(const FaxFileHeader& h) {
  FaxHeaderBytes bytes{};
  platform::RecordWriter w(bytes);
  w.raw(h.reserved0);
  w.u16(h.lineCount);
  w.u16(h.reserved12);
  w.u16(static_cast<std::uint16_t>(h.topLine));
  w.u8(h.displayMode);
  w.raw(h.egaPalette);
  w.raw(h.dacPalette);
  w.u16(static_cast<std::uint16_t>(h.brightnessShift));
  w.u16(h.viewState);
  w.raw(h.reserved86);
  return bytes;
}

FaxFileHeader parseFaxFileHeader(std::span<const std::uint8_t, kFaxHeaderSize> bytes) {
  FaxFileHeader h;
  platform::RecordReader r(bytes);
  r.raw(h.reserved0);
  h.lineCount = r.u16();
  h.reserved12 = r.u16();
  h.topLine = static_cast<std::int16_t>(r.u16());
  h.displayMode = r.u8();
  r.raw(h.egaPalette);
  r.raw(h.dacPalette);
  h.brightnessShift = static_cast<std::int16_t>(r.u16());
  h.viewState = r.u16();
  r.raw(h.reserved86);
  return h;
}

}  // namespace korva::files
