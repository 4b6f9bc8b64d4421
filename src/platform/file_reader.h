#pragma once
// Reading a file that must be a plain file. Opening never waits: a FIFO or device in its
// place is refused rather than read, and the size comes from the open file itself, so the
// file checked is the file read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace clickory::platform {

// What() is the reason, worded to follow the file's quoted name: "cannot be opened: No
// such file or directory", "is a directory", "is not a regular file", "cannot be read: ...";
// cause() is the system's part of it, after the colon.
class FileReadError : public std::runtime_error {
 public:
  enum class Kind { cannot_open, not_a_plain_file, cannot_read };
  FileReadError(Kind kind, const std::string& reason, const std::string& cause = {})
      : std::runtime_error(cause.empty() ? reason : reason + ": " + cause),
        kind_(kind),
        cause_(cause) {}
  Kind kind() const { return kind_; }
  const std::string& cause() const { return cause_; }

 private:
  Kind kind_;
  std::string cause_;
};

class FileReader {
 public:
  // Opens `path` for reading; raises FileReadError.
  explicit FileReader(const std::filesystem::path& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // The size when it was opened.
  std::uint64_t size() const { return size_; }

  // Reads up to `count` bytes from `offset` into `into`; fewer only where the file ends.
  // Raises FileReadError.
  std::size_t read_at(std::uint64_t offset, void* into, std::size_t count);

 private:
  std::intptr_t handle_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace clickory::platform
