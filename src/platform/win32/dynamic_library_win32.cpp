#include <windows.h>

#include "platform/dynamic_library.h"
#include "platform/win32/win32_text.h"

namespace clickory::platform {
namespace {

class Win32Library final : public DynamicLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }
  Win32Library(const Win32Library&) = delete;
  Win32Library& operator=(const Win32Library&) = delete;

  void* symbol(const std::string& name) override {
    FARPROC address = GetProcAddress(module_, name.c_str());
    if (!address) throw LibraryLoadError(win32::last_error_text("missing symbol " + name));
    return reinterpret_cast<void*>(address);
  }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& path) {
  // With a full path, the libraries it needs are looked for beside it first, as they ship.
  const DWORD flags = path.has_parent_path() ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
  if (!module) {
    throw LibraryLoadError(win32::last_error_text(path.string() + ": cannot be loaded"));
  }
  return std::make_unique<Win32Library>(module);
}

std::string shared_library_file_name(std::string_view base) { return std::string(base) + ".dll"; }

}  // namespace clickory::platform
