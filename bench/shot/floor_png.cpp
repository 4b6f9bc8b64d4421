#include "floor_png.h"

#include <X11/Xutil.h>
#include <libdeflate.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace clickory::bench {

ShmScreen::ShmScreen(Display* display) : display_(display) {
  Screen* screen = DefaultScreenOfDisplay(display);
  image_ = XShmCreateImage(display, DefaultVisualOfScreen(screen), DefaultDepthOfScreen(screen),
                           ZPixmap, nullptr, &segment_, WidthOfScreen(screen), HeightOfScreen(screen));
  if (!image_) throw std::runtime_error("XShmCreateImage failed");
  segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                          IPC_CREAT | 0600);
  segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  segment_.readOnly = False;
  XShmAttach(display, &segment_);
  XSync(display, False);
  shmctl(segment_.shmid, IPC_RMID, nullptr);
}

ShmScreen::~ShmScreen() {
  XShmDetach(display_, &segment_);
  XSync(display_, False);
  shmdt(segment_.shmaddr);
  image_->data = nullptr;
  XDestroyImage(image_);
}

const RgbImage& ShmScreen::grab_rgb() {
  if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes))
    throw std::runtime_error("XShmGetImage failed");
  RgbImage& out = rgb_;
  out.width = image_->width;
  out.height = image_->height;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(image_->data) +
                      static_cast<size_t>(y) * image_->bytes_per_line;
    std::uint8_t* dst = out.at(0, y);
    for (int x = 0; x < out.width; ++x, src += 4, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return out;
}

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, size_t size) {
  put_u32(out, static_cast<std::uint32_t>(size));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put_u32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

}  // namespace

FloorPngEncoder::FloorPngEncoder(int level) : compressor_(libdeflate_alloc_compressor(level)) {
  if (!compressor_) throw std::runtime_error("libdeflate has no level " + std::to_string(level));
}

FloorPngEncoder::~FloorPngEncoder() { libdeflate_free_compressor(compressor_); }

const std::vector<std::uint8_t>& FloorPngEncoder::encode(const RgbImage& picture) {
  const size_t row = static_cast<size_t>(picture.width) * 3;
  raw_.resize((row + 1) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    raw_[y * (row + 1)] = 0;  // filter type None
    std::memcpy(&raw_[y * (row + 1) + 1], picture.at(0, y), row);
  }
  z_.resize(libdeflate_zlib_compress_bound(compressor_, raw_.size()));
  size_t z_size = libdeflate_zlib_compress(compressor_, raw_.data(), raw_.size(), z_.data(), z_.size());
  if (!z_size) throw std::runtime_error("libdeflate could not compress");

  png_.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
  std::vector<std::uint8_t> header;
  put_u32(header, static_cast<std::uint32_t>(picture.width));
  put_u32(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, filter method 0, no interlace
  put_chunk(png_, "IHDR", header.data(), header.size());
  put_chunk(png_, "IDAT", z_.data(), z_size);
  put_chunk(png_, "IEND", nullptr, 0);
  return png_;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace clickory::bench
