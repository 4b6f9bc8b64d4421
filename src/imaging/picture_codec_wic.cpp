// The picture codec on the Windows Imaging Component: its decoders and the Fant scaler (PNG
// files are written by libpng, png_encoder_libpng.cpp). Pixels are copied a strip of rows at
// a time, so no second full-size copy is held besides the RGB picture.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "imaging/codec_support.h"
#include "imaging/picture_codec.h"
#include "imaging/wic_factory.h"

namespace clickory::imaging {
namespace {

namespace fs = std::filesystem;
using wic::check;
using wic::ComPtr;

constexpr int kStripRows = 64;

int clamped(UINT value) { return static_cast<int>(std::min<UINT>(value, INT_MAX)); }

PictureSize size_of(IWICBitmapSource& source) {
  UINT width = 0, height = 0;
  check(source.GetSize(&width, &height), "IWICBitmapSource::GetSize");
  return {clamped(width), clamped(height)};
}

// The first frame; WIC has decoded only the header so far.
ComPtr<IWICBitmapFrameDecode> open_frame(const fs::path& path) {
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(wic::factory().CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)))
    throw unidentified_picture(path);
  return frame;
}

// Pictures with alpha, and palettes (whose one transparent entry the format may not show),
// go through 32-bit BGRA; Wine converts palettes to nothing narrower.
bool needs_alpha_path(IWICBitmapSource& source) {
  WICPixelFormatGUID format{};
  ComPtr<IWICComponentInfo> info;
  ComPtr<IWICPixelFormatInfo2> format_info;
  BOOL transparent = TRUE;  // when WIC cannot say, the alpha path is right for every picture
  UINT bits = 0;
  if (SUCCEEDED(source.GetPixelFormat(&format)) && SUCCEEDED(wic::factory().CreateComponentInfo(format, &info)) &&
      SUCCEEDED(info.As(&format_info)) && SUCCEEDED(format_info->GetBitsPerPixel(&bits)))
    format_info->SupportsTransparency(&transparent);
  return transparent || bits <= 8;
}

ComPtr<IWICBitmapSource> converted(IWICBitmapSource& source, const WICPixelFormatGUID& format) {
  ComPtr<IWICFormatConverter> converter;
  check(wic::factory().CreateFormatConverter(&converter), "CreateFormatConverter");
  check(converter->Initialize(&source, format, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom),
        "IWICFormatConverter::Initialize");
  return converter;
}

std::uint8_t over_white(std::uint8_t value, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

void bgra_row_to_rgb(const std::uint8_t* bgra, std::uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, bgra += 4, rgb += 3) {
    rgb[0] = over_white(bgra[2], bgra[3]);
    rgb[1] = over_white(bgra[1], bgra[3]);
    rgb[2] = over_white(bgra[0], bgra[3]);
  }
}

void swap_red_blue(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

// Copies `source` (24bpp BGR or 32bpp BGRA) strip by strip into an RGB picture.
RgbImage copy_rgb(IWICBitmapSource& source, PictureSize size, int bytes_per_pixel) {
  RgbImage out(size.width, size.height);
  const UINT stride = static_cast<UINT>(size.width) * bytes_per_pixel;
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(stride) * kStripRows);
  for (int y = 0; y < size.height; y += kStripRows) {
    int rows = std::min(kStripRows, size.height - y);
    WICRect rect{0, y, size.width, rows};
    check(source.CopyPixels(&rect, stride, stride * rows, strip.data()), "IWICBitmapSource::CopyPixels");
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = strip.data() + static_cast<std::size_t>(r) * stride;
      if (bytes_per_pixel == 4)
        bgra_row_to_rgb(row, out.at(0, y + r), size.width);
      else
        swap_red_blue(row, out.at(0, y + r), size.width);
    }
  }
  return out;
}

RgbImage decode_rgb(IWICBitmapSource& frame, PictureSize size) {
  if (needs_alpha_path(frame)) return copy_rgb(*converted(frame, GUID_WICPixelFormat32bppBGRA).Get(), size, 4);
  return copy_rgb(*converted(frame, GUID_WICPixelFormat24bppBGR).Get(), size, 3);
}

// The scaler keeps 24-bit pixels; should it hand back another format, it is converted.
ComPtr<IWICBitmapSource> as_bgr(ComPtr<IWICBitmapSource> source) {
  WICPixelFormatGUID format{};
  check(source->GetPixelFormat(&format), "IWICBitmapSource::GetPixelFormat");
  return format == GUID_WICPixelFormat24bppBGR ? source : converted(*source.Get(), GUID_WICPixelFormat24bppBGR);
}

}  // namespace

RgbImage read_rgb(const fs::path& path) {
  // Wine's PNG and GIF decoders decode the whole file when it is opened.
  if (auto stated = size_from_header(path)) refuse_if_too_large(*stated);
  ComPtr<IWICBitmapFrameDecode> frame = open_frame(path);
  PictureSize size = size_of(*frame.Get());
  refuse_if_too_large(size);
  try {
    return decode_rgb(*frame.Get(), size);
  } catch (const ImageError& e) {
    throw ImageError(std::string(unidentified_picture(path).what()) + ": " + e.what());
  }
}

PictureSize read_picture_size(const fs::path& path) {
  if (auto stated = size_from_header(path)) return *stated;
  return size_of(*open_frame(path).Get());
}

bool webp_readable() {
  ComPtr<IWICBitmapDecoder> decoder;
  return SUCCEEDED(wic::factory().CreateDecoder(GUID_ContainerFormatWebp, nullptr, &decoder));
}

RgbImage resize_rgb(const RgbImage& picture, int width, int height) {
  check_target_size(width, height);
  if (picture.empty()) throw ImageError("cannot resize an empty picture");
  if (picture.width == width && picture.height == height) return picture;
  // Labelled BGR though the bytes are RGB: the scaler treats the three channels alike, and
  // they come back in the order they went in.
  ComPtr<IWICBitmap> bitmap;
  const UINT stride = static_cast<UINT>(picture.width) * 3;
  check(wic::factory().CreateBitmapFromMemory(picture.width, picture.height, GUID_WICPixelFormat24bppBGR, stride,
                                              static_cast<UINT>(picture.pixels.size()),
                                              const_cast<BYTE*>(picture.pixels.data()), &bitmap),
        "CreateBitmapFromMemory");
  ComPtr<IWICBitmapScaler> scaler;
  check(wic::factory().CreateBitmapScaler(&scaler), "CreateBitmapScaler");
  check(scaler->Initialize(bitmap.Get(), width, height, WICBitmapInterpolationModeFant),
        "IWICBitmapScaler::Initialize");
  ComPtr<IWICBitmapSource> scaled = as_bgr(scaler);
  RgbImage out(width, height);
  WICRect all{0, 0, width, height};
  check(scaled->CopyPixels(&all, static_cast<UINT>(width) * 3, static_cast<UINT>(out.pixels.size()), out.pixels.data()),
        "IWICBitmapSource::CopyPixels");
  return out;
}

}  // namespace clickory::imaging
