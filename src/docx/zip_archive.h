#pragma once
// A zip archive being written, owning its libzip handle.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace clickory::docx {

class ZipArchive {
 public:
  // Starts a new archive for `path`; it appears there, replacing any file, only once closed.
  // Raises SaveError when the folder cannot take it.
  explicit ZipArchive(const std::filesystem::path& path);
  ~ZipArchive();  // discards the archive unless close() succeeded
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Adds text that the archive compresses; the archive keeps its own copy.
  void add_deflated(const std::string& name, std::string content);
  // Adds data stored as it is (already compressed pictures); `content` must outlive close().
  void add_stored(const std::string& name, std::string_view content);
  // Adds a file stored as it is, read when the archive is written; close() raises DocxError
  // when it then no longer has `size` bytes with that CRC-32.
  void add_stored_file(const std::string& name, const std::filesystem::path& file, std::uint64_t size,
                       std::uint32_t crc);
  // Writes the archive and puts it in place. Raises SaveError for a failure of the disk,
  // DocxError with libzip's reason otherwise.
  void close();

  struct Sink;
  struct FileSource;

 private:
  long add(const std::string& name, zip_source* source);
  long add(const std::string& name, std::string_view content);
  void store(long index, const std::string& name);
  std::unique_ptr<Sink> sink_;
  zip* archive_ = nullptr;
  std::deque<std::string> owned_;
  std::vector<std::unique_ptr<FileSource>> files_;
  std::string file_buffer_;  // the stored file being written
};

}  // namespace clickory::docx
