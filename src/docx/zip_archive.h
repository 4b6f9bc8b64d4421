#pragma once
// A zip archive being written, owning its libzip handle.

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

struct zip;

namespace clickory::docx {

class ZipArchive {
 public:
  // Starts a new archive at `path`, replacing any file there once closed. Raises DocxError.
  explicit ZipArchive(const std::filesystem::path& path);
  ~ZipArchive();  // discards the archive unless close() succeeded
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Adds text that the archive compresses; the archive keeps its own copy.
  void add_deflated(const std::string& name, std::string content);
  // Adds data stored as it is (already compressed pictures); `content` must outlive close().
  void add_stored(const std::string& name, std::string_view content);
  // Writes the archive to disk. Raises DocxError with libzip's reason.
  void close();

 private:
  long add(const std::string& name, std::string_view content);
  zip* archive_ = nullptr;
  std::deque<std::string> owned_;
};

}  // namespace clickory::docx
