// The host's file system for DOS, through POSIX calls: folders listed with their entries'
// sizes and local modification times, files read and written at offsets, renames that
// replace atomically (after the file was synced) or refuse to replace, statvfs free space.
// A file-size limit (ulimit -f) makes a write fail with EFBIG instead of ending the program.
#pragma once
#include "platform/dos/host_files.h"

namespace korva::host {

class PosixHostFiles : public platform::HostFiles {
 public:
  PosixHostFiles();
  platform::HostResult<std::vector<platform::HostEntry>> list(std::string_view folder) override;
  platform::HostResult<platform::HostEntry> stat(std::string_view path) override;
  platform::HostResult<std::unique_ptr<platform::HostFile>> open(std::string_view path,
                                                                 platform::HostOpenMode mode) override;
  platform::HostResult<std::unique_ptr<platform::HostFile>> createNew(std::string_view path) override;
  platform::HostError replace(std::string_view from, std::string_view to) override;
  platform::HostError rename(std::string_view from, std::string_view to) override;
  platform::HostError remove(std::string_view path) override;
  platform::HostResult<std::uint64_t> freeSpace(std::string_view folder) override;
  platform::HostError makeDirectory(std::string_view path) override;
  // The process id; a run is alive while a process of that id exists.
  std::string runTag() override;
  bool runAlive(std::string_view tag) override;
};

}  // namespace korva::host
