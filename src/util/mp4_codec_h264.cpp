// The MP4 encoder: screenshots read through the system's codecs (mp4_picture.h), sized,
// padded to an even size, converted to the colours browsers assume, coded as H.264 by
// OpenH264 (mp4_h264.h) and stored by libavformat's MP4 muxer, index first.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "util/mp4_codec.h"
#include "util/mp4_h264.h"
#include "util/mp4_picture.h"
#include "util/mp4_read_ahead.h"

// Named rather than anonymous: the writer below, which holds them, lies outside any namespace.
namespace clickory::mp4::ffmpeg {

struct OutputCloser {
  void operator()(AVFormatContext* file) const {
    avio_closep(&file->pb);
    avformat_free_context(file);
  }
};
struct InputCloser {
  void operator()(AVFormatContext* file) const { avformat_close_input(&file); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

}  // namespace clickory::mp4::ffmpeg

struct ClickoryMp4Writer {
  clickory::mp4::ffmpeg::Output file;
  std::unique_ptr<clickory::mp4::H264Encoder> encoder;
  AVStream* stream = nullptr;
  AVRational frame_time{};  // one frame's duration in seconds
  int picture_width = 0;
  int picture_height = 0;
  int frame_width = 0;
  int frame_height = 0;
  clickory::mp4::ffmpeg::Frame frame;  // the one being coded
  clickory::mp4::ffmpeg::Packet packet;
  clickory::mp4::CodedFrame coded;
  int64_t next_pts = 0;
  // What makes the next frame, on the thread that reads ahead or after it, never beside it:
  // the picture as read, stretched, padded, and the scalers. One of each, reused.
  clickory::mp4::ffmpeg::Scaler stretcher;
  clickory::mp4::ffmpeg::Scaler converter;
  clickory::mp4::RgbPicture read;
  clickory::mp4::RgbPicture stretched;
  clickory::mp4::RgbPicture padded;
  // Last: its thread ends before what it uses goes.
  std::unique_ptr<clickory::mp4::ReadAhead<clickory::mp4::ffmpeg::Frame>> ahead;
};

namespace clickory::mp4 {
namespace {

using namespace ffmpeg;

struct Size {
  int width = 0;
  int height = 0;
};

Frame new_frame(int width, int height) {
  Frame frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  return frame;
}

bool set_parameter_sets(AVCodecParameters* video, const std::vector<std::uint8_t>& sets) {
  video->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!video->extradata) return false;
  std::memcpy(video->extradata, sets.data(), sets.size());
  video->extradata_size = static_cast<int>(sets.size());
  return true;
}

// The muxer turns the Annex B parameter sets into the avcC box and the frames into
// length-prefixed samples.
bool add_stream(ClickoryMp4Writer& writer) {
  writer.stream = avformat_new_stream(writer.file.get(), nullptr);
  if (!writer.stream) return false;
  AVCodecParameters* video = writer.stream->codecpar;
  video->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codec_id = AV_CODEC_ID_H264;
  video->width = writer.frame_width;
  video->height = writer.frame_height;
  video->format = AV_PIX_FMT_YUV420P;
  video->color_range = AVCOL_RANGE_MPEG;
  video->color_primaries = AVCOL_PRI_BT709;
  video->color_trc = AVCOL_TRC_BT709;
  video->color_space = AVCOL_SPC_BT709;
  video->sample_aspect_ratio = AVRational{1, 1};
  writer.stream->time_base = writer.frame_time;
  writer.stream->avg_frame_rate = av_inv_q(writer.frame_time);
  return set_parameter_sets(video, writer.encoder->parameter_sets());
}

// The index goes before the frames, so that a browser can start playing while it loads.
bool write_header(AVFormatContext* file) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int result = avformat_write_header(file, &options);
  av_dict_free(&options);
  return result >= 0;
}

// H.264 in 4:2:0 takes even sizes only, and OpenH264 nothing below one macroblock.
constexpr int kSmallestSide = 16;
int frame_side(int side) { return std::max(kSmallestSide, side + (side & 1)); }

// `scaler` made ready for the given sizes and formats, reused while they stay the same;
// `fresh` tells whether it was made anew.
bool prepare(Scaler& scaler, int from_width, int from_height, int width, int height,
             AVPixelFormat format, int flags, bool* fresh = nullptr) {
  SwsContext* before = scaler.get();
  scaler.reset(sws_getCachedContext(scaler.release(), from_width, from_height, AV_PIX_FMT_RGB24,
                                    width, height, format, flags, nullptr, nullptr, nullptr));
  if (fresh) *fresh = scaler.get() != before;
  return scaler != nullptr;
}

// The picture at the size of the first, stretched (bilinear) when it has another; null when
// the scaler cannot be made.
const RgbPicture* stretched(ClickoryMp4Writer& writer, const RgbPicture& picture) {
  const int width = writer.picture_width;
  const int height = writer.picture_height;
  if (picture.width == width && picture.height == height) return &picture;
  if (!prepare(writer.stretcher, picture.width, picture.height, width, height, AV_PIX_FMT_RGB24,
               SWS_BILINEAR))
    return nullptr;
  RgbPicture& stretched = writer.stretched;
  stretched.width = width;
  stretched.height = height;
  stretched.pixels.resize(std::size_t(width) * height * 3);
  const uint8_t* source[] = {picture.pixels.data()};
  const int source_stride[] = {picture.stride()};
  uint8_t* target[] = {stretched.pixels.data()};
  const int target_stride[] = {stretched.stride()};
  sws_scale(writer.stretcher.get(), source, source_stride, 0, picture.height, target,
            target_stride);
  return &stretched;
}

// The frame is bigger when the picture's size is odd (or below 16 pixels): the columns and
// rows added beside it are white, which keeps every pixel of the picture where resampling
// would blur text.
const RgbPicture& padded(ClickoryMp4Writer& writer, const RgbPicture& picture) {
  const int width = writer.frame_width;
  const int height = writer.frame_height;
  if (picture.width == width && picture.height == height) return picture;
  RgbPicture& out = writer.padded;
  if (out.pixels.empty())
    out = {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, 255)};
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(&out.pixels[std::size_t(y) * out.stride()],
                &picture.pixels[std::size_t(y) * picture.stride()], std::size_t(picture.stride()));
  return out;
}

// Limited range and the BT.709 matrix, which browsers assume and the stream is tagged with.
void set_colours(SwsContext* converter) {
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

// The colours of each pixel are taken before the chroma is halved, by the scaler's filter:
// libswscale has fast paths for that and none for averaging pixel pairs first, so this is
// a third faster, with the same luma and chroma within half a decibel.
constexpr int kConversion = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP;

bool fill_frame(ClickoryMp4Writer& writer, const RgbPicture& picture, AVFrame* frame) {
  if (picture.width != frame->width || picture.height != frame->height) return false;
  bool fresh = false;
  if (!prepare(writer.converter, frame->width, frame->height, frame->width, frame->height,
               AV_PIX_FMT_YUV420P, kConversion, &fresh) ||
      av_frame_make_writable(frame) < 0)
    return false;
  if (fresh) set_colours(writer.converter.get());
  const uint8_t* source[] = {picture.pixels.data()};
  const int source_stride[] = {picture.stride()};
  sws_scale(writer.converter.get(), source, source_stride, 0, frame->height, frame->data,
            frame->linesize);
  return true;
}

// The picture at `path` as a frame of the video: read, stretched, padded and converted.
bool make_frame(ClickoryMp4Writer& writer, const char* path, AVFrame* frame) {
  if (!read_rgb_picture(path, writer.read)) return false;
  const RgbPicture* picture = stretched(writer, writer.read);
  return picture && fill_frame(writer, padded(writer, *picture), frame);
}

YuvPlanes planes_of(AVFrame* frame) {
  YuvPlanes planes{frame->width, frame->height, {}, {}};
  for (int i = 0; i < 3; ++i) {
    planes.planes[i] = frame->data[i];
    planes.strides[i] = frame->linesize[i];
  }
  return planes;
}

// A failed write is not reported here: the frame count read back after closing tells.
bool encode_frame(ClickoryMp4Writer& writer) {
  if (!writer.encoder->encode(planes_of(writer.frame.get()), writer.coded)) return false;
  AVPacket* packet = writer.packet.get();
  av_packet_unref(packet);
  if (av_new_packet(packet, static_cast<int>(writer.coded.bytes.size())) < 0) return false;
  std::memcpy(packet->data, writer.coded.bytes.data(), writer.coded.bytes.size());
  if (writer.coded.key) packet->flags |= AV_PKT_FLAG_KEY;
  packet->pts = packet->dts = writer.next_pts++;
  // Without a duration the MP4 index gives the last frame none, and players drop it.
  packet->duration = 1;
  av_packet_rescale_ts(packet, writer.frame_time, writer.stream->time_base);
  packet->stream_index = writer.stream->index;
  av_write_frame(writer.file.get(), packet);
  return true;
}

std::unique_ptr<ClickoryMp4Writer> open_writer(const char* path, int width, int height,
                                               double seconds_per_frame) {
  if (!path || width <= 0 || height <= 0 || !std::isfinite(seconds_per_frame) ||
      seconds_per_frame <= 0)
    return nullptr;
  auto writer = std::make_unique<ClickoryMp4Writer>();
  writer->picture_width = width;
  writer->picture_height = height;
  writer->frame_time = av_d2q(seconds_per_frame, 1 << 20);
  if (writer->frame_time.num <= 0 || writer->frame_time.den <= 0) return nullptr;
  const Size frame{frame_side(width), frame_side(height)};
  writer->encoder = H264Encoder::open(frame.width, frame.height);
  if (!writer->encoder) return nullptr;
  AVFormatContext* file = nullptr;
  if (avformat_alloc_output_context2(&file, nullptr, "mp4", path) < 0) return nullptr;
  writer->file.reset(file);
  writer->frame_width = frame.width;
  writer->frame_height = frame.height;
  writer->frame = new_frame(frame.width, frame.height);
  Frame second = new_frame(frame.width, frame.height);
  writer->packet.reset(av_packet_alloc());
  if (!writer->frame || !second || !writer->packet || !add_stream(*writer)) return nullptr;
  writer->ahead = std::make_unique<ReadAhead<Frame>>(
      [made = writer.get()](const char* path, Frame& into) {
        return make_frame(*made, path, into.get());
      },
      std::move(second));
  // FFmpeg's file protocol takes the UTF-8 path and opens it with the wide-character call.
  if (avio_open(&file->pb, path, AVIO_FLAG_WRITE) < 0) return nullptr;
  if (!write_header(file)) return nullptr;
  return writer;
}

int picture_size(const char* path, int* width, int* height) {
  RgbPicture picture;
  if (!read_rgb_picture(path, picture)) return 0;
  *width = picture.width;
  *height = picture.height;
  return 1;
}

ClickoryMp4Writer* open(const char* path, int width, int height, double seconds_per_frame) {
  try {
    return open_writer(path, width, height, seconds_per_frame).release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

int add_picture(ClickoryMp4Writer* writer, const char* path, const char* next_path) {
  try {
    const bool made = writer->ahead->take(path, writer->frame);
    writer->ahead->start(next_path);
    return made && encode_frame(*writer) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// Writes the index (moved to the front); without it a reader finds no frames at all.
void close(ClickoryMp4Writer* writer) {
  if (!writer) return;
  av_write_trailer(writer->file.get());
  delete writer;
}

int count_video_packets(AVFormatContext* file) {
  int video = -1;
  for (unsigned i = 0; i < file->nb_streams && video < 0; ++i)
    if (file->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = static_cast<int>(i);
  Packet packet(av_packet_alloc());
  if (video < 0 || !packet) return -1;
  int frames = 0;
  while (av_read_frame(file, packet.get()) >= 0) {
    if (packet->stream_index == video) ++frames;
    av_packet_unref(packet.get());
  }
  return frames > 0 ? frames : -1;
}

// Counted by reading the file back, packet by packet: the module holds no decoder, and
// the encoder makes one packet per frame. A video without frames reads as none at all, so
// an export that added nothing fails.
int frames_in_file(const char* path) {
  AVFormatContext* raw = nullptr;
  // Only MP4 is asked about; a picture must not pass for a one-frame video.
  const AVInputFormat* mp4 = av_find_input_format("mp4");
  if (!path || avformat_open_input(&raw, path, mp4, nullptr) < 0) return -1;
  Input file(raw);
  return count_video_packets(file.get());
}

constexpr ClickoryMp4Codec kCodec{picture_size, open, add_picture, close, frames_in_file};

}  // namespace
}  // namespace clickory::mp4

CLICKORY_MP4_EXPORT const ClickoryMp4Codec* clickory_mp4_codec() {
  av_log_set_level(AV_LOG_ERROR);
  return &clickory::mp4::kCodec;
}
