#pragma once
// Loading a shared library at run time (dlopen / LoadLibrary), owned for as long as it lives.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace clickory::platform {

// The library or one of the libraries it needs could not be loaded, or a symbol is missing.
// what() is the system loader's own text.
class LibraryLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DynamicLibrary {
 public:
  // Loads the library with every symbol resolved now; raises LibraryLoadError.
  static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path& path);
  virtual ~DynamicLibrary() = default;

  // The address of an exported symbol; raises LibraryLoadError when it is missing.
  virtual void* symbol(const std::string& name) = 0;
};

// Holds `library` loaded until the process ends: its own threads may run until then, and
// unloading code under them is what would crash.
void keep_loaded(std::unique_ptr<DynamicLibrary> library);

// The file name this OS gives the shared library `base`: libbase.so or base.dll.
std::string shared_library_file_name(std::string_view base);

}  // namespace clickory::platform
