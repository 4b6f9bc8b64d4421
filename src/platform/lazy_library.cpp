#include "platform/lazy_library.h"

#include <exception>
#include <utility>
#include <vector>

#include "common/console.h"

namespace clickory::platform {

void load_lazy_table(const char* library, const char* const* names, void** table, int count) {
  auto opened = DynamicLibrary::open(library);
  std::vector<void*> addresses(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) addresses[i] = opened->symbol(names[i]);
  // Other threads read the table without a lock: each entry is published whole.
  for (int i = 0; i < count; ++i) __atomic_store_n(&table[i], addresses[i], __ATOMIC_RELEASE);
  keep_loaded(std::move(opened));
}

void load_lazy_table_once(std::once_flag& once, std::string& failure, const char* library,
                          const char* const* names, void** table, int count) {
  std::call_once(once, [&] {
    try {
      load_lazy_table(library, names, table, count);
    } catch (const std::exception& e) {
      failure = std::string(library) + " could not be loaded: " + e.what();
    }
  });
  if (!failure.empty()) throw LibraryLoadError(failure);
}

void load_lazy_table_or_exit(std::once_flag& once, std::string& failure, const char* library,
                             const char* const* names, void** table, int count) {
  try {
    load_lazy_table_once(once, failure, library, names, table, count);
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] ") + e.what());
    std::abort();
  }
}

}  // namespace clickory::platform
