// Audio files through libsndfile: any format it reads (WAV, FLAC, AIFF, Ogg ...), any sample
// rate; the first channel is the signal. Read as fast as machine time asks for it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/signal/demodulated_source.h"
#include "platform/pc/host_time.h"

namespace korva::host {

class FileInput final : public SampleInput {
 public:
  // Nothing, with the reason in `error`, when the file cannot be opened as audio.
  static std::unique_ptr<FileInput> open(const std::string& path, std::string& error);
  ~FileInput() override;
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  double sampleRate() const override { return rate_; }
  // A FIFO gives what its writer sends when it sends it, as a pipe does: nothing reads ahead
  // of a writer that may stall, so the program can always end.
  bool live() const override { return fifo_; }
  std::size_t read(std::span<float> out) override;

  // When the recording began, if the file says (the origination date and time of a
  // broadcast-wave header).
  std::optional<platform::LocalTime> recordingStart() const { return recordingStart_; }

  struct Handle;  // the open libsndfile handle
  FileInput(std::unique_ptr<Handle> handle, double rate, int channels);

 private:
  std::unique_ptr<Handle> handle_;
  double rate_;
  int channels_;
  bool fifo_ = false;
  std::vector<float> frames_;
  std::optional<platform::LocalTime> recordingStart_;
};

// "yyyy-mm-dd" and "hh:mm:ss" (or "hh-mm-ss") to a local time; nothing when either is not a
// valid date or time.
std::optional<platform::LocalTime> parseOrigination(const std::string& date, const std::string& time);

}  // namespace korva::host
