#pragma once
// The system's trash, where a deleted file waits until the user restores or empties it.
// Backends: the freedesktop trash through GIO (Linux), the Recycle Bin through the shell's
// file operation (Windows), and a fake for tests that records what it was given.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace clickory::platform {

// The trash could not take a file. `no_trash` when the file's folder has none at all (another
// file system, a removable or network drive), so that deleting it for good is the only way;
// otherwise the trash refused this file and what() says why.
class TrashError : public std::runtime_error {
 public:
  TrashError(const std::string& what, bool no_trash)
      : std::runtime_error(what), no_trash(no_trash) {}
  bool no_trash;
};

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the file into the trash, from which the user can restore it, and names where it
  // went for the log ("the trash in /home/ann/.local/share/Trash", "the Recycle Bin"). Raises
  // TrashError.
  virtual std::string move_to_trash(const std::filesystem::path& file) = 0;
  // Deletes the file without a way back. Raises TrashError.
  virtual void delete_for_good(const std::filesystem::path& file);
};

// The trash of this process: the native one, or the fake one when CLICKORY_PLATFORM=fake.
std::shared_ptr<Trash> trash();
// Replaces it (nullptr returns to the native one). Tests only.
void set_trash(std::shared_ptr<Trash> t);
// The native backend of this build (defined by the backend's own source file).
std::shared_ptr<Trash> make_native_trash();

}  // namespace clickory::platform
