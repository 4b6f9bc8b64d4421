#include <windows.h>

#include "platform/app_identity.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_text.h"

namespace clickory::platform {

void set_app_user_model_id(const std::string& id) {
  // Looked up at run time: shell32 has it from Windows 7 on, and a miss is no failure.
  using SetId = HRESULT(WINAPI*)(PCWSTR);
  HMODULE shell32 = LoadLibraryW(L"shell32.dll");
  if (!shell32) return;
  auto set_id = reinterpret_cast<SetId>(reinterpret_cast<void*>(
      GetProcAddress(shell32, "SetCurrentProcessExplicitAppUserModelID")));
  if (set_id) set_id(win32::to_wide(id).c_str());
  // shell32 stays loaded: the identity lives in it for the rest of the process.
}

void set_window_icons(std::uint64_t native_handle, const std::string& ico_path) {
  const HWND hwnd = win32::to_hwnd(native_handle);
  const std::wstring path = win32::to_wide(ico_path);
  struct Size {
    int pixels;
    WPARAM which;
  };
  for (Size size : {Size{16, ICON_SMALL}, Size{32, ICON_BIG}}) {
    // The window keeps using the icon, so it is not destroyed here.
    HANDLE icon = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size.pixels, size.pixels,
                             LR_LOADFROMFILE);
    if (icon) SendMessageW(hwnd, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
  }
}

}  // namespace clickory::platform
