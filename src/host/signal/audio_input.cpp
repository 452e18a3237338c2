/*
 * Passes samples from the device's thread to the reading thread through a queue guarded by a
 * mutex. deliver() fills the queue and read() empties it; read() also watches the device, closes
 * it when it is lost or silent too long, and fills in zeros while reopen() tries to get it back.
 */
#include "host/signal/audio_input.h"

#include <algorithm>
#include <thread>

namespace korva::host {
namespace {

// The report in read() spells this time out in words, so the two change together.
constexpr auto kStalled = std::chrono::seconds(5);
constexpr auto kReopenEvery = std::chrono::seconds(1);
// Samples queued beyond this (a reader that stopped reading) are dropped, oldest first.
constexpr std::size_t kMaxQueuedSeconds = 10;

}  // namespace

// The constructor opens nothing; the first attempt is made here, so a device that cannot be opened
// is an error at once and is not retried.
std::unique_ptr<AudioInput> AudioInput::open(const std::string& device, std::string& error, CaptureOpener opener) {
  auto input = std::make_unique<AudioInput>(device, std::move(opener));
  if (!input->openDevice(error)) return nullptr;
  return input;
}

AudioInput::AudioInput(std::string device, CaptureOpener opener)
    : name_(std::move(device)), opener_(std::move(opener)) {}

AudioInput::~AudioInput() = default;

bool AudioInput::openDevice(std::string& error) {
  // The rate is 0 the first time, which asks for the device's own; a reopening asks for the rate
  // the last device gave. The sink holds `this`, so the object must outlive the device.
  auto device = opener_(
      name_, rate_, [this](std::span<const float> samples) { deliver(samples); }, error);
  if (device == nullptr) return false;
  rate_ = device->sampleRate();
  device_ = std::move(device);
  return true;
}

void AudioInput::deliver(std::span<const float> samples) {
  {
    const std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), samples.begin(), samples.end());
    const auto limit = static_cast<std::size_t>(rate_) * kMaxQueuedSeconds;
    if (queue_.size() > limit)
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - limit));
  }
  // Notified after the lock is released, so that the woken reader does not have to wait for it.
  arrived_.notify_one();
}

void AudioInput::reopen() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastReopen_ < kReopenEvery) return;
  // Set before the attempt, so that failed ones are spaced out too.
  lastReopen_ = now;
  std::string error;
  if (openDevice(error)) report("the sound device is back; receiving again");
}

std::size_t AudioInput::read(std::span<float> out) {
  std::size_t filled = 0;
  auto lastArrival = std::chrono::steady_clock::now();
  while (filled < out.size()) {
    if (device_ != nullptr) {
      const bool stalled = std::chrono::steady_clock::now() - lastArrival > kStalled;
      if (device_->lost() || stalled) {
        // Destroyed before the queue is cleared, so that no late samples follow, and without
        // holding the mutex, which deliver() may be waiting for on the device's thread.
        device_.reset();
        {
          const std::lock_guard lock(mutex_);
          queue_.clear();
        }
        report(
            std::string(stalled ? "the sound device delivered nothing for 5 seconds" : "the sound device was removed") +
            "; the lines received are kept, trying to open it again");
      }
    }
    if (device_ == nullptr) {
      // Silence in real time while the device is away, so that the picture goes on.
      const std::size_t missing = std::min(out.size() - filled, static_cast<std::size_t>(rate_ / 10.0) + 1);
      std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(missing) / rate_));
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(filled), missing, 0.0f);
      filled += missing;
      reopen();
      // The time away must not count as a stall of the device just opened.
      lastArrival = std::chrono::steady_clock::now();
      continue;
    }
    std::unique_lock lock(mutex_);
    if (queue_.empty()) {
      // The wait is bounded because a dead device never notifies; after it the loop checks for
      // loss and stalling again.
      arrived_.wait_for(lock, std::chrono::milliseconds(100));
      continue;
    }
    const std::size_t take = std::min(queue_.size(), out.size() - filled);
    std::copy_n(queue_.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(filled));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
    filled += take;
    lastArrival = std::chrono::steady_clock::now();
  }
  return filled;
}

}  // namespace korva::host
