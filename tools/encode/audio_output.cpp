// libsndfile for files, hand-packed little-endian samples for standard output.
#include "encode/audio_output.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace korva::tools {
namespace {

std::string lowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The encoding for a container: 16-bit PCM where the container takes it, else the
// container's own codec.
int pickSubtype(int major) {
  constexpr std::array preferred = {SF_FORMAT_PCM_16, SF_FORMAT_VORBIS, SF_FORMAT_OPUS, SF_FORMAT_MPEG_LAYER_III,
                                    SF_FORMAT_FLOAT};
  SF_INFO probe{};
  probe.channels = 1;
  probe.samplerate = 48000;
  for (const int subtype : preferred) {
    probe.format = major | subtype;
    if (sf_format_check(&probe)) {
      return subtype;
    }
  }
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof info);
    probe.format = major | info.format;
    if (sf_format_check(&probe)) {
      return info.format;
    }
  }
  return 0;
}

std::int16_t toPcm16(float sample) {
  const float clipped = std::clamp(sample, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace

struct AudioOutput::File {
  SNDFILE* handle = nullptr;
};

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput() {
  close();
}

int AudioOutput::formatForName(const std::string& path) {
  // Names that libsndfile lists under another extension, with the codec they imply.
  struct Alias {
    const char* name;
    const char* listed;
    int subtype;
  };
  constexpr std::array aliases = {Alias{"aif", "aiff", 0}, Alias{"ogg", "oga", SF_FORMAT_VORBIS},
                                  Alias{"opus", "oga", SF_FORMAT_OPUS}, Alias{"mp3", "m1a", SF_FORMAT_MPEG_LAYER_III}};
  std::string extension = lowerExtension(path);
  int subtype = 0;
  for (const Alias& alias : aliases) {
    if (extension == alias.name) {
      extension = alias.listed;
      subtype = alias.subtype;
    }
  }
  if (extension.empty()) {
    return 0;
  }
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
    if (info.extension != nullptr && extension == info.extension) {
      if (subtype == 0) {
        subtype = pickSubtype(info.format);
      }
      return subtype == 0 ? 0 : info.format | subtype;
    }
  }
  return 0;
}

std::string AudioOutput::open(const std::string& path, int sampleRate) {
  close();
  path_ = path;
  if (path == "-") {
    toStandardOutput_ = true;
    return {};
  }
  const int format = formatForName(path);
  if (format == 0) {
    return path + ": cannot tell the audio format from the name (try .wav or .flac)";
  }
  std::error_code ignored;
  createdHere_ = !std::filesystem::exists(path, ignored);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = format;
  SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
  if (handle == nullptr) {
    std::string error = path + ": cannot write (" + sf_strerror(nullptr) + ")";
    discard();
    return error;
  }
  sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  file_ = std::make_unique<File>();
  file_->handle = handle;
  return {};
}

bool AudioOutput::write(std::span<const float> samples) {
  if (toStandardOutput_) {
    if (samples.empty()) return true;
    std::vector<unsigned char> bytes;
    bytes.reserve(samples.size() * 2);
    for (const float sample : samples) {
      const auto value = static_cast<std::uint16_t>(toPcm16(sample));
      bytes.push_back(static_cast<unsigned char>(value & 0xFF));
      bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  }
  if (!file_) {
    return false;
  }
  const auto count = static_cast<sf_count_t>(samples.size());
  return sf_write_float(file_->handle, samples.data(), count) == count;
}

void AudioOutput::discard() {
  close();
  if (createdHere_ && !path_.empty() && path_ != "-") {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  createdHere_ = false;
}

std::string AudioOutput::close() {
  std::string error;
  if (toStandardOutput_) {
    toStandardOutput_ = false;
    if (std::fflush(stdout) != 0) {
      error = "standard output: write failed";
    }
  }
  if (file_) {
    if (sf_close(file_->handle) != 0) {
      error = path_ + ": closing failed";
    }
    file_.reset();
  }
  return error;
}

}  // namespace korva::tools
