// The Recycle Bin through the shell's file operation with undo allowed. The shell deletes a
// file for good, without a word, where its drive has no Recycle Bin; so such drives are
// named first, and the nuke warning stays on should the shell still find it cannot recycle.
#include <windows.h>
// The shell's header needs windows.h before it.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/trash.h"
#include "platform/win32/win32_text.h"

namespace clickory::platform {
namespace {

// Fixed disks keep a Recycle Bin; removable, network, optical and RAM drives have none.
bool drive_has_recycle_bin(const std::wstring& file) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(file.c_str(), root, MAX_PATH)) return false;
  return GetDriveTypeW(root) == DRIVE_FIXED;
}

std::wstring volume_of(const std::wstring& file) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(file.c_str(), root, MAX_PATH)) return file;
  return root;
}

std::string code_text(int code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
  return hex;
}

class RecycleBin : public Trash {
 public:
  std::string move_to_trash(const std::filesystem::path& file) override {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(file, ec).make_preferred();
    if (ec || !std::filesystem::exists(full, ec)) throw TrashError("the file is not there", false);
    std::wstring path = full.wstring();
    if (!drive_has_recycle_bin(path))
      throw TrashError("the drive " + win32::to_utf8(volume_of(path)) + " has no Recycle Bin",
                       true);
    std::wstring from = path;
    from.push_back(L'\0');  // the list of files ends in two NULs
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
    int code = SHFileOperationW(&op);
    if (code != 0)
      throw TrashError("the Recycle Bin refused it (SHFileOperation error " + code_text(code) + ")",
                       false);
    if (op.fAnyOperationsAborted)
      throw TrashError("the move into the Recycle Bin was cancelled", false);
    if (std::filesystem::exists(full, ec))
      throw TrashError("the Recycle Bin left it in place", false);
    return "the Recycle Bin";
  }
};

}  // namespace

std::shared_ptr<Trash> make_native_trash() { return std::make_shared<RecycleBin>(); }

}  // namespace clickory::platform
