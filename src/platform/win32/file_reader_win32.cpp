#include <windows.h>

#include <system_error>

#include "platform/file_reader.h"

namespace clickory::platform {
namespace {

// The messages of the C library for the common failures, so that both systems word a
// missing or forbidden file alike; Windows' own text for the rest.
std::string system_message(DWORD error) {
  std::error_code code(static_cast<int>(error), std::system_category());
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
    code = std::make_error_code(std::errc::no_such_file_or_directory);
  else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
    code = std::make_error_code(std::errc::permission_denied);
  return code.message();
}

}  // namespace

FileReader::FileReader(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A folder cannot be opened as a file at all; only then is its kind asked for.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      throw FileReadError(FileReadError::Kind::not_a_plain_file, "is a directory");
    throw FileReadError(FileReadError::Kind::cannot_open, "cannot be opened",
                        system_message(error));
  }
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK) {  // a device, console or pipe
    CloseHandle(h);
    throw FileReadError(FileReadError::Kind::not_a_plain_file, "is not a regular file");
  }
  if (!GetFileSizeEx(h, &size)) {
    DWORD error = GetLastError();
    CloseHandle(h);
    throw FileReadError(FileReadError::Kind::cannot_open, "cannot be opened",
                        system_message(error));
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

FileReader::~FileReader() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

std::size_t FileReader::read_at(std::uint64_t offset, void* into, std::size_t count) {
  char* to = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t at = offset + done;
    OVERLAPPED where{};  // a synchronous handle reads at this offset
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD chunk = static_cast<DWORD>(count - done > (1u << 30) ? (1u << 30) : count - done),
          got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), to + done, chunk, &got, &where)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw FileReadError(FileReadError::Kind::cannot_read, "cannot be read",
                          system_message(error));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace clickory::platform
