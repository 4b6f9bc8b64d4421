#include "platform/fake/fake_trash.h"

#include <system_error>

namespace clickory::platform {

FakeTrash::FakeTrash(std::filesystem::path bin) : bin_(std::move(bin)) {}

void FakeTrash::set_has_trash(bool has_trash) {
  std::lock_guard lock(mutex_);
  has_trash_ = has_trash;
}

void FakeTrash::refuse(const std::filesystem::path& file, std::string reason) {
  std::lock_guard lock(mutex_);
  refusals_[file] = std::move(reason);
}

std::vector<std::filesystem::path> FakeTrash::trashed() const {
  std::lock_guard lock(mutex_);
  return trashed_;
}

std::vector<std::filesystem::path> FakeTrash::deleted_for_good() const {
  std::lock_guard lock(mutex_);
  return deleted_;
}

std::filesystem::path FakeTrash::place_of(const std::filesystem::path& file) const {
  std::lock_guard lock(mutex_);
  std::filesystem::path bin = bin_.empty() ? file.parent_path() / ".fake-trash" : bin_;
  return bin / file.filename();
}

std::string FakeTrash::move_to_trash(const std::filesystem::path& file) {
  {
    std::lock_guard lock(mutex_);
    if (!has_trash_) throw TrashError("this folder has no trash", true);
    if (auto refused = refusals_.find(file); refused != refusals_.end())
      throw TrashError(refused->second, false);
  }
  std::filesystem::path place = place_of(file);
  std::error_code ec;
  std::filesystem::create_directories(place.parent_path(), ec);
  if (!ec) std::filesystem::rename(file, place, ec);
  if (ec) throw TrashError(ec.message(), false);
  std::lock_guard lock(mutex_);
  trashed_.push_back(file);
  return "the fake trash";
}

void FakeTrash::delete_for_good(const std::filesystem::path& file) {
  Trash::delete_for_good(file);
  std::lock_guard lock(mutex_);
  deleted_.push_back(file);
}

}  // namespace clickory::platform
