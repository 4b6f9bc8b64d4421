#include "platform/trash.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/fake/fake_trash.h"

namespace clickory::platform {
namespace {

struct TrashSlot {
  std::mutex mutex;
  std::shared_ptr<Trash> current;
};

TrashSlot& trash_slot() {
  static TrashSlot s;
  return s;
}

std::shared_ptr<Trash> choose_trash() {
  const char* wanted = std::getenv("CLICKORY_PLATFORM");
  if (wanted && std::string_view(wanted) == "fake") return std::make_shared<FakeTrash>();
  return make_native_trash();
}

}  // namespace

void Trash::delete_for_good(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::remove(file, ec) && !ec)
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  if (ec) throw TrashError(ec.message(), false);
}

std::shared_ptr<Trash> trash() {
  TrashSlot& s = trash_slot();
  std::lock_guard lock(s.mutex);
  if (!s.current) s.current = choose_trash();
  return s.current;
}

void set_trash(std::shared_ptr<Trash> t) {
  TrashSlot& s = trash_slot();
  std::lock_guard lock(s.mutex);
  s.current = std::move(t);
}

}  // namespace clickory::platform
