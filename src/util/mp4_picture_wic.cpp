// Screenshots read for the MP4 module through the Windows Imaging Component, which every
// Windows ships, so the module depends on system DLLs only.
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include "platform/win32/win32_text.h"
#include "util/mp4_picture.h"

namespace clickory::mp4 {
namespace {

using Microsoft::WRL::ComPtr;

// The same ceiling as the Linux module's reader: a bigger picture is refused, not allocated.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 30;

// COM on the calling thread for the scope of one read. A thread that already runs COM in
// another apartment keeps it: WIC works in either, and that apartment is not ours to end.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// The first frame of the file at `path`, converted to 24-bit RGB; null when unreadable.
ComPtr<IWICFormatConverter> open_rgb(IWICImagingFactory* factory, const std::wstring& path) {
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppRGB,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  return converter;
}

bool copy_pixels(IWICBitmapSource* source, RgbPicture& picture) {
  UINT width = 0;
  UINT height = 0;
  if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0) return false;
  if (std::uint64_t{width} * height > kMaxPixels) return false;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(std::size_t{width} * height * 3);
  const UINT stride = width * 3;
  return SUCCEEDED(source->CopyPixels(nullptr, stride, static_cast<UINT>(picture.pixels.size()),
                                      picture.pixels.data()));
}

bool read(const char* path, RgbPicture& picture) {
  const std::wstring wide = platform::win32::to_wide(path);
  if (wide.empty()) return false;
  ComScope com;
  if (!com.usable()) return false;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory))))
    return false;
  ComPtr<IWICFormatConverter> rgb = open_rgb(factory.Get(), wide);
  return rgb && copy_pixels(rgb.Get(), picture);
}

}  // namespace

bool read_with_system_codecs(const char* path, RgbPicture& picture) { return read(path, picture); }

}  // namespace clickory::mp4
