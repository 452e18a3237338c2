// Runs the real korva binary headless in a scratch folder with a key script, for scenario
// tests: what it printed, its exit code, and its snapshots.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace korva::test {

struct KorvaRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// A picture file as the program wrote it: its last line and the gray levels of every row.
struct FaxPicture {
  int lineCount = -1;                  // -1: no such file, or shorter than its header
  std::vector<std::vector<int>> rows;  // levels 0..15, 640 a row
};
FaxPicture readFaxPicture(const std::filesystem::path& path);

class KorvaFolder {
 public:
  // A scratch folder holding a copy of the overlay module, as a user's installation would.
  explicit KorvaFolder(bool withOverlay = true);
  const std::filesystem::path& path() const { return scratch_.path(); }

  // Runs `korva --headless --keys SCRIPT` (script text given here) plus `extraArgs`.
  KorvaRun run(const std::string& script, const std::vector<std::string>& extraArgs = {});
  // Runs a shell command line in the folder (./korva is the binary), standard error with
  // standard output.
  KorvaRun runShell(const std::string& commandLine);
  std::string snapshot(const std::string& name) const;      // the .txt of a snapshot
  std::string row(const std::string& name, int row) const;  // one row (1..25) of it

  // Later runs find the disk full once a file would grow past `bytes`: writes beyond it fail.
  void fillDiskAt(std::uint64_t bytes) { fileSizeLimit_ = bytes; }

 private:
  ScratchDir scratch_;
  std::uint64_t fileSizeLimit_ = 0;  // 0: none
};

}  // namespace korva::test
