#pragma once
// Files that appear under their final name only when complete. Where the file system allows
// it the file has no name at all while it is written, so a writer that dies leaves nothing;
// elsewhere it has a short hidden temporary name beside the target, and every later write
// into the folder removes such names whose writer process is gone.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "common/temporary_file.h"

namespace clickory::platform {

class NewFile {
 public:
  // Opens the file-to-be for `final_path` in its folder. Raises SaveError.
  explicit NewFile(std::filesystem::path final_path);
  ~NewFile();  // discards the file unless commit() succeeded
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Writes at the current position. Raises SaveError (the disk is full and the like).
  void write(const void* data, std::size_t size);
  void seek(std::int64_t offset);  // from the start; raises SaveError
  std::int64_t tell() const;
  // Puts the complete file under its final name, replacing any file there in one step, so
  // an earlier file survives every failure before it. Raises SaveError.
  void commit();
  const std::filesystem::path& final_path() const { return final_path_; }

  struct State;

 private:
  std::filesystem::path final_path_;
  std::unique_ptr<State> state_;
};

// For writers that must open a file by name themselves: a temporary name beside the final
// file that is removed on destruction unless committed.
class NamedTemporary {
 public:
  explicit NamedTemporary(std::filesystem::path final_path, const std::string& extension = {});
  ~NamedTemporary();
  NamedTemporary(const NamedTemporary&) = delete;
  NamedTemporary& operator=(const NamedTemporary&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Renames the temporary file to the final name, replacing any file there. Raises SaveError.
  void commit();

 private:
  std::filesystem::path final_path_;
  std::filesystem::path path_;
  std::intptr_t lock_ = -1;  // held open so other writers see the file is in use
  bool committed_ = false;
};

// Removes our temporary files in `folder` whose writer process has ended; quiet on failure.
void remove_abandoned_temporaries(const std::filesystem::path& folder);

}  // namespace clickory::platform
