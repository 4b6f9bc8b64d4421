#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace clickory::testing {

SmallDisk::SmallDisk(std::uint64_t bytes) {
  std::string options = "size=" + std::to_string(bytes);
  mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
  int fd = open((dir_.path() / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::vector<char> block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

void SmallDisk::free_space() { unlink((dir_.path() / ".filler").c_str()); }

void SmallDisk::set_read_only(bool read_only) {
  mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | (read_only ? MS_RDONLY : 0), nullptr);
}

std::string FolderTrouble::words_for(const std::filesystem::path& folder) const {
  std::string text = words;
  if (auto at = text.find("{folder}"); at != std::string::npos) text.replace(at, 8, folder.string());
  return text;
}

const std::vector<FolderTrouble>& folder_troubles() {
  namespace fs = std::filesystem;
  auto recreate = [](const fs::path& folder, SmallDisk&) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  };
  static const std::vector<FolderTrouble> troubles = {
      {"removed", false, [](const fs::path& folder, SmallDisk&) { fs::remove_all(folder); }, recreate,
       "the folder {folder} does not exist."},
      {"replaced_by_a_file", false,
       [](const fs::path& folder, SmallDisk&) {
         fs::remove_all(folder);
         int fd = open(folder.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         close(fd);
       },
       recreate, "the folder {folder} is not a folder."},
      {"read_only", true, [](const fs::path&, SmallDisk& disk) { disk.set_read_only(true); },
       [](const fs::path&, SmallDisk& disk) { disk.set_read_only(false); },
       "the folder {folder} is on a read-only disk."},
      {"full_disk", true, [](const fs::path&, SmallDisk& disk) { disk.fill(); },
       [](const fs::path&, SmallDisk& disk) { disk.free_space(); }, "the disk is full."},
  };
  return troubles;
}

}  // namespace clickory::testing
