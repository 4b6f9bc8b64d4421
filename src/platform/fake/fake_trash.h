#pragma once
// A trash for tests: it keeps what it is given in a folder of its own and records every
// call; a test can take its trash away or have it refuse a file.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/trash.h"

namespace clickory::platform {

class FakeTrash : public Trash {
 public:
  // Files go into `bin`; by default into ".fake-trash" beside each file.
  explicit FakeTrash(std::filesystem::path bin = {});

  void set_has_trash(bool has_trash);
  // The trash refuses this file with `reason` from now on.
  void refuse(const std::filesystem::path& file, std::string reason);
  std::vector<std::filesystem::path> trashed() const;           // as given, in order
  std::vector<std::filesystem::path> deleted_for_good() const;  // the same
  // Where a trashed file now lies.
  std::filesystem::path place_of(const std::filesystem::path& file) const;

  std::string move_to_trash(const std::filesystem::path& file) override;
  void delete_for_good(const std::filesystem::path& file) override;

 private:
  mutable std::mutex mutex_;
  std::filesystem::path bin_;
  bool has_trash_ = true;
  std::map<std::filesystem::path, std::string> refusals_;
  std::vector<std::filesystem::path> trashed_;
  std::vector<std::filesystem::path> deleted_;
};

}  // namespace clickory::platform
