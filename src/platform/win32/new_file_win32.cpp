#include <windows.h>

#include <atomic>
#include <string>

#include "platform/new_file.h"
#include "platform/win32/win32_handles.h"

namespace clickory::platform {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

fs::path folder_of(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// Opened without sharing deletion, so no clean-up removes it while its writer lives.
HANDLE create_named(const fs::path& final_path, const std::string& extension, fs::path& name) {
  static std::atomic<std::uint32_t> number{0};
  for (;;) {
    name = folder_of(final_path) /
           temporary_file_name(static_cast<std::uint32_t>(GetCurrentProcessId()), ++number, extension);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_FILE_EXISTS) throw SaveError(final_path, last_error());
  }
}

void move_into_place(const fs::path& from, const fs::path& final_path) {
  if (!MoveFileExW(from.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::error_code code = last_error();
    DeleteFileW(from.c_str());
    throw SaveError(final_path, code);
  }
}

bool process_gone(std::uint32_t pid) {
  if (pid == GetCurrentProcessId()) return false;
  win32::KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  return !process && GetLastError() == ERROR_INVALID_PARAMETER;
}

}  // namespace

struct NewFile::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  fs::path named;
  bool committed = false;
};

NewFile::NewFile(fs::path final_path) : final_path_(std::move(final_path)), state_(std::make_unique<State>()) {
  remove_abandoned_temporaries(folder_of(final_path_));
  std::error_code ec;
  if (fs::is_directory(final_path_, ec))
    throw SaveError(final_path_, std::make_error_code(std::errc::is_a_directory));
  state_->handle = create_named(final_path_, {}, state_->named);
}

NewFile::~NewFile() {
  if (state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
  if (!state_->committed) DeleteFileW(state_->named.c_str());
}

void NewFile::write(const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size), done = 0;
    if (!WriteFile(state_->handle, at, chunk, &done, nullptr)) throw SaveError(final_path_, last_error());
    at += done;
    size -= done;
  }
}

void NewFile::seek(std::int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(state_->handle, to, nullptr, FILE_BEGIN)) throw SaveError(final_path_, last_error());
}

std::int64_t NewFile::tell() const {
  LARGE_INTEGER zero{}, at{};
  SetFilePointerEx(state_->handle, zero, &at, FILE_CURRENT);
  return at.QuadPart;
}

void NewFile::commit() {
  CloseHandle(state_->handle);
  state_->handle = INVALID_HANDLE_VALUE;
  move_into_place(state_->named, final_path_);
  state_->committed = true;
}

NamedTemporary::NamedTemporary(fs::path final_path, const std::string& extension)
    : final_path_(std::move(final_path)) {
  remove_abandoned_temporaries(folder_of(final_path_));
  // Closed at once: the writer opens the file by its name.
  CloseHandle(create_named(final_path_, extension, path_));
}

NamedTemporary::~NamedTemporary() {
  if (!committed_) DeleteFileW(path_.c_str());
}

void NamedTemporary::commit() {
  move_into_place(path_, final_path_);
  committed_ = true;
}

void remove_abandoned_temporaries(const fs::path& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder / L".~ck*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    fs::path name(found.cFileName);
    auto pid = temporary_file_writer(name.string());
    if (pid && process_gone(*pid)) DeleteFileW((folder / name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace clickory::platform
