#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/new_file.h"

namespace clickory::platform {
namespace {

namespace fs = std::filesystem;

std::error_code os_error(int code) { return std::error_code(code, std::generic_category()); }

fs::path folder_of(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

fs::path next_temporary(const fs::path& final_path, const std::string& extension) {
  static std::atomic<std::uint32_t> number{0};
  return folder_of(final_path) / temporary_file_name(static_cast<std::uint32_t>(getpid()), ++number, extension);
}

// Creates a fresh temporary beside `final_path`, locked while this process holds it.
int create_named(const fs::path& final_path, const std::string& extension, fs::path& name) {
  for (;;) {
    name = next_temporary(final_path, extension);
    int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) throw SaveError(final_path, os_error(errno));
  }
}

// A file with no name in the folder; -1 when the file system offers none.
int open_unnamed(const fs::path& final_path) {
  int fd = open(folder_of(final_path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    flock(fd, LOCK_EX | LOCK_NB);
    return fd;
  }
  if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) return -1;
  throw SaveError(final_path, os_error(errno));
}

// Gives the unnamed file `fd` the name `target`; 0 or the error number.
int link_unnamed(int fd, const fs::path& target) {
  if (linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;  // without the capability: through /proc
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void rename_into_place(const fs::path& from, const fs::path& final_path) {
  if (rename(from.c_str(), final_path.c_str()) != 0) {
    int code = errno;
    unlink(from.c_str());
    throw SaveError(final_path, os_error(code));
  }
}

// A writer that holds its temporary keeps it locked; one that is gone leaves it unlocked.
bool writer_gone(int folder_fd, const char* name, std::uint32_t pid) {
  if (static_cast<pid_t>(pid) == getpid()) return false;
  if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
  int fd = openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool unlocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return unlocked;
}

}  // namespace

struct NewFile::State {
  int fd = -1;
  fs::path named;  // empty while the file has no name
  bool committed = false;
};

NewFile::NewFile(fs::path final_path) : final_path_(std::move(final_path)), state_(std::make_unique<State>()) {
  remove_abandoned_temporaries(folder_of(final_path_));
  std::error_code ec;
  if (fs::is_directory(final_path_, ec)) throw SaveError(final_path_, os_error(EISDIR));
  state_->fd = open_unnamed(final_path_);
  if (state_->fd < 0) state_->fd = create_named(final_path_, {}, state_->named);
}

NewFile::~NewFile() {
  if (!state_->committed && !state_->named.empty()) unlink(state_->named.c_str());
  if (state_->fd >= 0) close(state_->fd);
}

void NewFile::write(const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t done = ::write(state_->fd, at, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) throw SaveError(final_path_, os_error(errno));
    at += done;
    size -= static_cast<std::size_t>(done);
  }
}

void NewFile::seek(std::int64_t offset) {
  if (lseek(state_->fd, offset, SEEK_SET) < 0) throw SaveError(final_path_, os_error(errno));
}

std::int64_t NewFile::tell() const { return lseek(state_->fd, 0, SEEK_CUR); }

void NewFile::commit() {
  if (!state_->named.empty()) {
    rename_into_place(state_->named, final_path_);
  } else if (int code = link_unnamed(state_->fd, final_path_); code == EEXIST) {
    // Linking cannot replace a file: a name of ours first, then one rename over the old file.
    fs::path name;
    do {
      name = next_temporary(final_path_, {});
      code = link_unnamed(state_->fd, name);
    } while (code == EEXIST);
    if (code != 0) throw SaveError(final_path_, os_error(code));
    rename_into_place(name, final_path_);
  } else if (code != 0) {
    throw SaveError(final_path_, os_error(code));
  }
  state_->committed = true;
}

NamedTemporary::NamedTemporary(fs::path final_path, const std::string& extension)
    : final_path_(std::move(final_path)) {
  remove_abandoned_temporaries(folder_of(final_path_));
  lock_ = create_named(final_path_, extension, path_);
}

NamedTemporary::~NamedTemporary() {
  if (!committed_) unlink(path_.c_str());
  close(static_cast<int>(lock_));
}

void NamedTemporary::commit() {
  rename_into_place(path_, final_path_);
  committed_ = true;
}

void remove_abandoned_temporaries(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    auto pid = temporary_file_writer(entry->d_name);
    if (pid && writer_gone(dirfd(dir), entry->d_name, *pid)) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace clickory::platform
