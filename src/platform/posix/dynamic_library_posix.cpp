#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace clickory::platform {
namespace {

std::string last_dl_error(const std::string& fallback) {
  const char* text = dlerror();
  return text ? std::string(text) : fallback;
}

class PosixLibrary final : public DynamicLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  PosixLibrary(const PosixLibrary&) = delete;
  PosixLibrary& operator=(const PosixLibrary&) = delete;

  void* symbol(const std::string& name) override {
    dlerror();
    void* address = dlsym(handle_, name.c_str());
    if (!address) throw LibraryLoadError(last_dl_error("undefined symbol: " + name));
    return address;
  }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& path) {
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw LibraryLoadError(last_dl_error(path.string() + ": cannot be loaded"));
  return std::make_unique<PosixLibrary>(handle);
}

std::string shared_library_file_name(std::string_view base) {
  return "lib" + std::string(base) + ".so";
}

}  // namespace clickory::platform
