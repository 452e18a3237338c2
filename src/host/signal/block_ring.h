// A bounded queue of reusable blocks from one thread to another: the producer fills the free
// slot it is given in place and publishes it, the consumer reads the oldest published slot in
// place and releases it. Slots keep their buffers' capacity, so a steady stream allocates
// nothing; a side waits only when the ring is full or empty, and a producer that found it full
// sleeps until half of it is free, so that the two threads do not wake each other at every block.
#pragma once
#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace korva::host {

template <typename Slot, std::size_t Slots>
class BlockRing {
  static_assert(Slots >= 2);

 public:
  // The slot to fill next, once one is free; nullptr once the ring is stopped.
  Slot* acquire() {
    std::unique_lock lock(mutex_);
    if (published_ - released_ == Slots) {
      producerWaiting_ = true;
      changed_.wait(lock, [this] { return stopped_ || published_ - released_ <= Slots / 2; });
      producerWaiting_ = false;
    }
    return stopped_ ? nullptr : &slots_[published_ % Slots];
  }
  // Hands the slot acquire gave to the consumer.
  void publish() {
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      ++published_;
      wake = consumerWaiting_;
    }
    if (wake) changed_.notify_all();
  }

  // The oldest published slot, once there is one; nullptr once the ring is stopped.
  Slot* front() {
    std::unique_lock lock(mutex_);
    if (published_ == released_) {
      consumerWaiting_ = true;
      changed_.wait(lock, [this] { return stopped_ || published_ != released_; });
      consumerWaiting_ = false;
    }
    return stopped_ ? nullptr : &slots_[released_ % Slots];
  }
  // Gives the slot front gave back to the producer.
  void release() {
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      ++released_;
      wake = producerWaiting_ && published_ - released_ <= Slots / 2;
    }
    if (wake) changed_.notify_all();
  }

  // Wakes both sides for good: acquire and front give nullptr from now on.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::array<Slot, Slots> slots_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t published_ = 0;
  std::size_t released_ = 0;
  bool producerWaiting_ = false;
  bool consumerWaiting_ = false;
  bool stopped_ = false;
};

}  // namespace korva::host
