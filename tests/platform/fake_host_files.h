// Host files for tests: wraps real host files and can make the disk run full after a number
// of bytes (writes come up short, as on a real full disk), or make syncs and replacing renames
// fail, so a test can show that nothing already on the disk is lost. It can also show a test
// every write that reaches the disk, with the host path of its file.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/dos/host_files.h"

namespace korva::test {

class LimitedHostFiles : public platform::HostFiles {
 public:
  explicit LimitedHostFiles(platform::HostFiles& inner) : inner_(inner), limits_(std::make_shared<Limits>()) {}

  // Bytes that may still be written (across all files); nothing means no limit.
  void setFreeBytes(std::optional<std::uint64_t> bytes) { limits_->freeBytes = bytes; }
  std::optional<std::uint64_t> freeBytes() const { return limits_->freeBytes; }
  void setSyncFails(bool fails) { limits_->syncFails = fails; }
  void setReplaceFails(bool fails) { replaceFails_ = fails; }
  // Called with each write's file, offset and the bytes that were stored.
  using WriteWatcher =
      std::function<void(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> stored)>;
  void watchWrites(WriteWatcher watcher) { limits_->watcher = std::move(watcher); }

  platform::HostResult<std::vector<platform::HostEntry>> list(std::string_view folder) override {
    return inner_.list(folder);
  }
  platform::HostResult<platform::HostEntry> stat(std::string_view path) override { return inner_.stat(path); }
  platform::HostResult<std::unique_ptr<platform::HostFile>> open(std::string_view path,
                                                                 platform::HostOpenMode mode) override {
    return wrap(inner_.open(path, mode), path);
  }
  platform::HostResult<std::unique_ptr<platform::HostFile>> createNew(std::string_view path) override {
    return wrap(inner_.createNew(path), path);
  }
  platform::HostError replace(std::string_view from, std::string_view to) override {
    if (replaceFails_) return platform::HostError::Io;
    return inner_.replace(from, to);
  }
  platform::HostError rename(std::string_view from, std::string_view to) override { return inner_.rename(from, to); }
  platform::HostError remove(std::string_view path) override { return inner_.remove(path); }
  platform::HostResult<std::uint64_t> freeSpace(std::string_view folder) override {
    if (limits_->freeBytes) return {*limits_->freeBytes};
    return inner_.freeSpace(folder);
  }
  platform::HostError makeDirectory(std::string_view path) override { return inner_.makeDirectory(path); }
  std::string runTag() override { return inner_.runTag(); }
  bool runAlive(std::string_view tag) override { return inner_.runAlive(tag); }

 private:
  struct Limits {
    std::optional<std::uint64_t> freeBytes;
    bool syncFails = false;
    WriteWatcher watcher;
  };

  class LimitedFile : public platform::HostFile {
   public:
    LimitedFile(std::unique_ptr<platform::HostFile> inner, std::shared_ptr<Limits> limits, std::string path)
        : inner_(std::move(inner)), limits_(std::move(limits)), path_(std::move(path)) {}
    platform::HostResult<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
      return inner_->readAt(offset, buffer);
    }
    platform::HostResult<std::size_t> writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      std::size_t allowed = data.size();
      if (limits_->freeBytes) allowed = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, *limits_->freeBytes));
      if (allowed == 0 && !data.empty()) return {0, platform::HostError::NoSpace};
      auto stored = inner_->writeAt(offset, data.first(allowed));
      if (limits_->freeBytes) *limits_->freeBytes -= stored.value;
      if (limits_->watcher && stored.value > 0) limits_->watcher(path_, offset, data.first(stored.value));
      return stored;
    }
    platform::HostResult<std::uint64_t> size() override { return inner_->size(); }
    platform::HostError resize(std::uint64_t bytes) override { return inner_->resize(bytes); }
    platform::HostError sync() override {
      if (limits_->syncFails) return platform::HostError::Io;
      return inner_->sync();
    }

   private:
    std::unique_ptr<platform::HostFile> inner_;
    std::shared_ptr<Limits> limits_;
    std::string path_;
  };

  platform::HostResult<std::unique_ptr<platform::HostFile>> wrap(
      platform::HostResult<std::unique_ptr<platform::HostFile>> opened, std::string_view path) {
    if (!opened.ok()) return opened;
    return {std::make_unique<LimitedFile>(std::move(opened.value), limits_, std::string(path))};
  }

  platform::HostFiles& inner_;
  std::shared_ptr<Limits> limits_;
  bool replaceFails_ = false;
};

}  // namespace korva::test
