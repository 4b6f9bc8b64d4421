// The freedesktop trash through GIO, which keeps the trash's own rules: the home trash for
// files on the home's file system, a ".Trash-<uid>" folder at the top of any other, none on
// the system's internal mounts.
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/trash.h"

namespace clickory::platform {
namespace {

// GIO's functions, looked up when a file is first deleted rather than linked with the program.
struct Gio {
  decltype(&g_vfs_get_local) vfs_get_local;
  decltype(&g_vfs_get_file_for_path) vfs_get_file_for_path;
  decltype(&g_file_trash) file_trash;
  decltype(&g_object_unref) object_unref;
  decltype(&g_error_free) error_free;
  decltype(&g_io_error_quark) io_error_quark;
  decltype(&g_get_home_dir) get_home_dir;
  decltype(&g_get_user_data_dir) get_user_data_dir;
};

Gio load_gio() {
  auto library = DynamicLibrary::open(CLICKORY_GIO_LIBRARY);
  auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library->symbol(name));
  };
  Gio gio{};
  find(gio.vfs_get_local, "g_vfs_get_local");
  find(gio.vfs_get_file_for_path, "g_vfs_get_file_for_path");
  find(gio.file_trash, "g_file_trash");
  find(gio.object_unref, "g_object_unref");
  find(gio.error_free, "g_error_free");
  find(gio.io_error_quark, "g_io_error_quark");
  find(gio.get_home_dir, "g_get_home_dir");
  find(gio.get_user_data_dir, "g_get_user_data_dir");
  keep_loaded(std::move(library));
  return gio;
}

// Loaded once; a failure to load is repeated to every later caller.
const Gio& gio() {
  static std::once_flag once;
  static Gio loaded{};
  static std::string failure;
  std::call_once(once, [] {
    try {
      loaded = load_gio();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (!failure.empty()) throw TrashError("the trash cannot be reached: " + failure, false);
  return loaded;
}

std::optional<dev_t> device_of(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_dev;
}

// The trash folder GIO picks for `file`, by the same rule, for the log: the user's own for
// files on the home folder's disk, else the one at the top of the file's disk; empty when
// GIO does not say.
std::string trash_folder_of(const Gio& g, const std::filesystem::path& file) {
  const std::optional<dev_t> device = device_of(file);
  const char* home = g.get_home_dir();
  if (!device || (home && device_of(home) == device)) {
    const char* data = g.get_user_data_dir();
    return data ? (std::filesystem::path(data) / "Trash").string() : std::string();
  }
  std::error_code ec;
  std::filesystem::path top = std::filesystem::absolute(file, ec).parent_path();
  if (ec) return {};
  while (top.has_relative_path() && device_of(top.parent_path()) == device) top = top.parent_path();
  const std::string uid = std::to_string(getuid());
  if (std::filesystem::is_directory(top / ".Trash" / uid, ec))
    return (top / ".Trash" / uid).string();
  return (top / (".Trash-" + uid)).string();
}

class GioTrash : public Trash {
 public:
  std::string move_to_trash(const std::filesystem::path& file) override {
    const Gio& g = gio();
    const std::string folder = trash_folder_of(g, file);
    // The local file system's own VFS: the desktop's default one may load modules that talk
    // to a session bus, of no use for a file on disk.
    GFile* handle = g.vfs_get_file_for_path(g.vfs_get_local(), file.c_str());
    GError* error = nullptr;
    const bool moved = g.file_trash(handle, nullptr, &error);
    g.object_unref(handle);
    if (moved) return folder.empty() ? "the trash" : "the trash in " + folder;
    if (!error) throw TrashError("the trash refused it", false);
    const bool no_trash =
        error->domain == g.io_error_quark() && error->code == G_IO_ERROR_NOT_SUPPORTED;
    const std::string reason = error->message ? error->message : "the trash refused it";
    g.error_free(error);
    throw TrashError(reason, no_trash);
  }
};

}  // namespace

std::shared_ptr<Trash> make_native_trash() { return std::make_shared<GioTrash>(); }

}  // namespace clickory::platform
