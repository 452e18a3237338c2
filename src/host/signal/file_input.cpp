#include "host/signal/file_input.h"

#include <sndfile.h>

#include <charconv>
#include <cstring>
#include <filesystem>

namespace korva::host {

struct FileInput::Handle {
  SNDFILE* file = nullptr;
  ~Handle() {
    if (file != nullptr) sf_close(file);
  }
};

namespace {

bool readNumber(const std::string& text, std::size_t at, std::size_t digits, int& value) {
  if (at + digits > text.size()) return false;
  const char* first = text.data() + at;
  const auto [end, failed] = std::from_chars(first, first + digits, value);
  return failed == std::errc() && end == first + digits;
}

}  // namespace

std::optional<platform::LocalTime> parseOrigination(const std::string& date, const std::string& time) {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!readNumber(date, 0, 4, year) || !readNumber(date, 5, 2, month) || !readNumber(date, 8, 2, day) ||
      !readNumber(time, 0, 2, hour) || !readNumber(time, 3, 2, minute) || !readNumber(time, 6, 2, second)) {
    return std::nullopt;
  }
  if (year < 1980 || month < 1 || month > 12 || day < 1 || day > platform::daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  return platform::LocalTime{static_cast<std::int16_t>(year),   static_cast<std::uint8_t>(month),
                             static_cast<std::uint8_t>(day),    static_cast<std::uint8_t>(hour),
                             static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second)};
}

std::unique_ptr<FileInput> FileInput::open(const std::string& path, std::string& error) {
  SF_INFO info{};
  auto handle = std::make_unique<Handle>();
  handle->file = sf_open(path.c_str(), SFM_READ, &info);
  if (handle->file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 192000) {
    error = "the audio must have a sample rate from 8000 to 192000 Hz, not " + std::to_string(info.samplerate);
    return nullptr;
  }
  SF_BROADCAST_INFO broadcast{};
  const bool hasBroadcast = sf_command(handle->file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) == SF_TRUE;
  auto input = std::make_unique<FileInput>(std::move(handle), info.samplerate, info.channels);
  std::error_code ignored;
  input->fifo_ = std::filesystem::is_fifo(path, ignored);
  if (hasBroadcast) {
    input->recordingStart_ =
        parseOrigination(std::string(broadcast.origination_date, strnlen(broadcast.origination_date, 10)),
                         std::string(broadcast.origination_time, strnlen(broadcast.origination_time, 8)));
  }
  return input;
}

FileInput::FileInput(std::unique_ptr<Handle> handle, double rate, int channels)
    : handle_(std::move(handle)), rate_(rate), channels_(channels) {}

FileInput::~FileInput() = default;

std::size_t FileInput::read(std::span<float> out) {
  if (channels_ == 1)
    return static_cast<std::size_t>(sf_readf_float(handle_->file, out.data(), static_cast<sf_count_t>(out.size())));
  frames_.resize(out.size() * static_cast<std::size_t>(channels_));
  const auto got =
      static_cast<std::size_t>(sf_readf_float(handle_->file, frames_.data(), static_cast<sf_count_t>(out.size())));
  for (std::size_t i = 0; i < got; ++i) out[i] = frames_[i * static_cast<std::size_t>(channels_)];
  return got;
}

}  // namespace korva::host
