#include "support/korva_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace korva::test {

KorvaFolder::KorvaFolder(bool withOverlay) {
  // The binary also finds the module beside itself; point it at a copy of the binary in the
  // scratch folder so that "no KORVA.OVR here" really means none.
  std::filesystem::copy_file(std::filesystem::path(KORVA_BIN_DIR) / "korva", scratch_.path() / "korva");
  // The SDL module goes where it is installed, beside the binary; a link does, as no test
  // runs without it.
  std::filesystem::create_symlink(std::filesystem::path(KORVA_BIN_DIR) / "korva_sdl.so",
                                  scratch_.path() / "korva_sdl.so");
  if (withOverlay)
    std::filesystem::copy_file(std::filesystem::path(KORVA_BIN_DIR) / "KORVA.OVR", scratch_.path() / "KORVA.OVR");
}

KorvaRun KorvaFolder::run(const std::string& script, const std::vector<std::string>& extraArgs) {
  {
    std::ofstream out(scratch_.path() / "script.keys");
    out << script;
  }
  std::string command;
  // A file may not grow past the limit; the program itself must take that as a failed write
  // and not die of the signal the kernel sends.
  if (fileSizeLimit_ > 0) command += "prlimit --fsize=" + std::to_string(fileSizeLimit_) + " ";
  command += "./korva --headless --keys script.keys";
  for (const auto& arg : extraArgs) command += " '" + arg + "'";
  return runShell(command);
}

KorvaRun KorvaFolder::runShell(const std::string& commandLine) {
  const std::string command = "cd '" + scratch_.path().string() + "' && { " + commandLine + " ; } 2>&1";
  KorvaRun result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string KorvaFolder::snapshot(const std::string& name) const {
  return readFileText(scratch_.path() / (name + ".txt"));
}

std::string KorvaFolder::row(const std::string& name, int row) const {
  const std::string text = snapshot(name);
  std::size_t start = 0;
  for (int i = 1; i < row; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

// The .FAX file: 88-byte header (the last line at offset 10), then four bank blocks of whole
// rows of four lines.
FaxPicture readFaxPicture(const std::filesystem::path& path) {
  FaxPicture picture;
  if (!std::filesystem::exists(path)) return picture;
  const std::vector<std::uint8_t> file = readFileBytes(path);
  if (file.size() < 88) return picture;
  picture.lineCount = file[10] | (file[11] << 8);
  const std::size_t block = ((static_cast<std::size_t>(picture.lineCount) + 3) / 4) * 320;
  for (int line = 0; line <= picture.lineCount; ++line) {
    const std::size_t at = 88 + static_cast<std::size_t>(line % 4) * block + static_cast<std::size_t>(line / 4) * 320;
    if (at + 320 > file.size()) break;
    std::vector<int> levels;
    for (std::size_t b = 0; b < 320; ++b) {
      levels.push_back(file[at + b] >> 4);
      levels.push_back(file[at + b] & 0x0F);
    }
    picture.rows.push_back(std::move(levels));
  }
  return picture;
}

}  // namespace korva::test
