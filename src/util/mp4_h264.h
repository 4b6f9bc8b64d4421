#pragma once
// H.264 through OpenH264's own encoder interface, set for screenshots: one picture a frame,
// text kept sharp, the same bytes on every run.

#include <cstdint>
#include <memory>
#include <vector>

class ISVCEncoder;

namespace clickory::mp4 {

// One planar 4:2:0 picture (8-bit, limited range, BT.709), as the encoder takes it.
struct YuvPlanes {
  int width = 0;
  int height = 0;
  std::uint8_t* planes[3] = {};
  int strides[3] = {};
};

// One coded frame: its NAL units in Annex B form (start codes), parameter sets left out.
struct CodedFrame {
  std::vector<std::uint8_t> bytes;
  bool key = false;
};

class H264Encoder {
 public:
  // Null when OpenH264 refuses the size (both must be even) or cannot start.
  static std::unique_ptr<H264Encoder> open(int width, int height);
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  // The sequence and picture parameter sets in Annex B form, for the file's header.
  const std::vector<std::uint8_t>& parameter_sets() const { return parameter_sets_; }
  // Codes the next picture; false when the encoder failed or gave no frame for it.
  bool encode(const YuvPlanes& picture, CodedFrame& out);

 private:
  explicit H264Encoder(ISVCEncoder* encoder) : encoder_(encoder) {}
  bool read_parameter_sets();

  ISVCEncoder* encoder_;
  std::vector<std::uint8_t> parameter_sets_;
  std::int64_t frames_ = 0;
};

}  // namespace clickory::mp4
