// The sound card's capture device, mono float samples at the device's rate. The device
// hands its samples over on its own thread; a read waits for them, so it is paced by the
// card's clock. When the device goes (a USB card unplugged, the sound server restarted) the
// input says so, gives silence in real time and tries to open the device again every second.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "host/signal/demodulated_source.h"

namespace korva::host {

// An open capture device. It calls its sink with samples from its own thread until it is
// destroyed.
class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  virtual double sampleRate() const = 0;
  // True once the device has gone.
  virtual bool lost() const = 0;
};

using CaptureSink = std::function<void(std::span<const float>)>;
// Opens a device by name (empty: the default one) at `rate` Hz (0: the device's own rate).
// Nothing, with the reason in `error`, when it cannot.
using CaptureOpener = std::function<std::unique_ptr<CaptureDevice>(const std::string& device, double rate,
                                                                   CaptureSink sink, std::string& error)>;

class AudioInput final : public SampleInput {
 public:
  // Nothing, with the reason in `error`, when no such device can be opened.
  static std::unique_ptr<AudioInput> open(const std::string& device, std::string& error, CaptureOpener opener);
  AudioInput(std::string device, CaptureOpener opener);
  ~AudioInput() override;
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  double sampleRate() const override { return rate_; }
  bool live() const override { return true; }
  // Never ends: a device that is lost or delivers nothing for several seconds is closed and
  // opened again.
  std::size_t read(std::span<float> out) override;

 private:
  bool openDevice(std::string& error);
  void deliver(std::span<const float> samples);
  void reopen();

  std::string name_;
  CaptureOpener opener_;
  double rate_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<float> queue_;
  std::chrono::steady_clock::time_point lastReopen_{};
  std::unique_ptr<CaptureDevice> device_;  // last: it stops calling deliver() before the rest goes
};

}  // namespace korva::host
