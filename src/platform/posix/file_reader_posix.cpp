#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_reader.h"

namespace clickory::platform {
namespace {

std::string system_message(int error) { return std::generic_category().message(error); }

}  // namespace

FileReader::FileReader(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    throw FileReadError(FileReadError::Kind::cannot_open, "cannot be opened",
                        system_message(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    throw FileReadError(FileReadError::Kind::cannot_open, "cannot be opened",
                        system_message(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileReadError(FileReadError::Kind::not_a_plain_file,
                        S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file");
  }
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
}

FileReader::~FileReader() { ::close(static_cast<int>(handle_)); }

std::size_t FileReader::read_at(std::uint64_t offset, void* into, std::size_t count) {
  char* to = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(static_cast<int>(handle_), to + done, count - done,
                          static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw FileReadError(FileReadError::Kind::cannot_read, "cannot be read",
                          system_message(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace clickory::platform
