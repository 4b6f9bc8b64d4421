#pragma once
// A small disk of its own for tests of full and read-only disks: a tmpfs mounted on a
// temporary folder. Mounting needs root (as in CI); available() says whether it worked.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace clickory::testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes = 4 << 20);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  // Takes every free block with a filler file, or gives them back.
  void fill();
  void free_space();
  // Remounts the disk read-only or writable again.
  void set_read_only(bool read_only);

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// What can happen to a capture folder under a running capture, and how it is mended. The
// folder lies on `disk`; `words` is what a failed save says, "{folder}" standing for it.
struct FolderTrouble {
  const char* name;
  bool needs_disk;  // only on a disk of our own
  std::function<void(const std::filesystem::path& folder, SmallDisk& disk)> make;
  std::function<void(const std::filesystem::path& folder, SmallDisk& disk)> mend;
  std::string words;

  std::string words_for(const std::filesystem::path& folder) const;
};

// Removed, replaced by a file, on a disk made read-only, on a full disk.
const std::vector<FolderTrouble>& folder_troubles();

}  // namespace clickory::testing
