#include "platform/dynamic_library.h"

#include <mutex>
#include <vector>

namespace clickory::platform {

void keep_loaded(std::unique_ptr<DynamicLibrary> library) {
  static std::mutex mutex;
  static auto* kept = new std::vector<std::unique_ptr<DynamicLibrary>>();  // never destroyed
  std::lock_guard lock(mutex);
  kept->push_back(std::move(library));
}

}  // namespace clickory::platform
