#include "host/overlay/dl_overlay_manager.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace korva::host {
namespace {

class DlModule final : public platform::OverlayModule {
 public:
  DlModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~DlModule() override { dlclose(handle_); }
  DlModule(const DlModule&) = delete;
  DlModule& operator=(const DlModule&) = delete;
  void* entryPoint(const char* name) override { return dlsym(handle_, name); }
  void refuse(std::string_view why) override { std::cerr << "korva: " << path_ << " cannot be used: " << why << "\n"; }

 private:
  void* handle_;
  std::string path_;
};

bool sameNameIgnoringCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::unique_ptr<platform::OverlayModule> DlOverlayManager::open(std::string_view name) {
  for (const auto& folder : folders_) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (!entry.is_regular_file(error) || !sameNameIgnoringCase(entry.path().filename().string(), name)) continue;
      void* handle = dlopen(std::filesystem::absolute(entry.path()).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) return std::make_unique<DlModule>(handle, entry.path().string());
      std::cerr << "korva: " << entry.path().string() << " cannot be loaded: " << dlerror() << "\n";
    }
  }
  return nullptr;
}

std::filesystem::path executableFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace korva::host
