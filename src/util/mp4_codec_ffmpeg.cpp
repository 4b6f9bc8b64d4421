// The MP4 encoder on FFmpeg, for Windows: screenshots read through the system's codecs
// (mp4_picture.h), sized, and encoded with the MPEG-4 part 2 encoder (mp4v) into an MP4 file.
// It behaves as the Linux module on OpenCV does, whose writer drives the same encoder.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>

#include "util/mp4_codec.h"
#include "util/mp4_picture.h"

namespace clickory::mp4 {
namespace {

struct OutputCloser {
  void operator()(AVFormatContext* file) const {
    avio_closep(&file->pb);
    avformat_free_context(file);
  }
};
struct InputCloser {
  void operator()(AVFormatContext* file) const { avformat_close_input(&file); }
};
struct EncoderFree {
  void operator()(AVCodecContext* encoder) const { avcodec_free_context(&encoder); }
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
using Encoder = std::unique_ptr<AVCodecContext, EncoderFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

}  // namespace
}  // namespace clickory::mp4

struct ClickoryMp4Writer {
  clickory::mp4::Output file;
  clickory::mp4::Encoder encoder;
  AVStream* stream = nullptr;
  clickory::mp4::Frame frame;
  clickory::mp4::Packet packet;
  clickory::mp4::Scaler stretcher;
  clickory::mp4::Scaler converter;
  int64_t next_pts = 0;
};

namespace clickory::mp4 {
namespace {

// The settings OpenCV's writer gives this encoder: a bit rate of one bit per pixel and
// frame, a key frame at least every twelve frames, no B-frames.
Encoder new_encoder(int width, int height, double fps, bool global_header) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return nullptr;
  Encoder encoder(avcodec_alloc_context3(codec));
  if (!encoder) return nullptr;
  // MPEG-4 counts time in at most 65535 ticks a second.
  encoder->framerate = av_d2q(fps, 65535);
  encoder->time_base = av_inv_q(encoder->framerate);
  encoder->width = width;
  encoder->height = height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->bit_rate = static_cast<int64_t>(std::min(fps * width * height, INT_MAX / 2.0));
  encoder->gop_size = 12;
  encoder->max_b_frames = 0;
  if (global_header) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return nullptr;
  return encoder;
}

Frame new_frame(int width, int height) {
  Frame frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  return frame;
}

bool add_stream(ClickoryMp4Writer& writer, double fps) {
  AVFormatContext* file = writer.file.get();
  const bool global_header = (file->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  writer.encoder = new_encoder(writer.frame->width, writer.frame->height, fps, global_header);
  if (!writer.encoder) return false;
  writer.stream = avformat_new_stream(file, nullptr);
  if (!writer.stream) return false;
  writer.stream->time_base = writer.encoder->time_base;
  return avcodec_parameters_from_context(writer.stream->codecpar, writer.encoder.get()) >= 0;
}

std::unique_ptr<ClickoryMp4Writer> open_writer(const char* path, int width, int height,
                                               double fps) {
  if (!path || width <= 0 || height <= 0 || !std::isfinite(fps) || fps <= 0) return nullptr;
  auto writer = std::make_unique<ClickoryMp4Writer>();
  AVFormatContext* file = nullptr;
  if (avformat_alloc_output_context2(&file, nullptr, "mp4", path) < 0) return nullptr;
  writer->file.reset(file);
  writer->frame = new_frame(width, height);
  writer->packet.reset(av_packet_alloc());
  if (!writer->frame || !writer->packet || !add_stream(*writer, fps)) return nullptr;
  // FFmpeg's file protocol takes the UTF-8 path and opens it with the wide-character call.
  if (avio_open(&file->pb, path, AVIO_FLAG_WRITE) < 0) return nullptr;
  if (avformat_write_header(file, nullptr) < 0) return nullptr;
  return writer;
}

// Passes the packets the encoder has ready to the file. A failed write is not reported
// here: the frame count read back after closing tells.
void drain(ClickoryMp4Writer& writer) {
  AVPacket* packet = writer.packet.get();
  while (avcodec_receive_packet(writer.encoder.get(), packet) >= 0) {
    // Without a duration the MP4 index gives the last frame none, and readers drop it.
    packet->duration = 1;
    av_packet_rescale_ts(packet, writer.encoder->time_base, writer.stream->time_base);
    packet->stream_index = writer.stream->index;
    av_interleaved_write_frame(writer.file.get(), packet);
  }
}

// `scaler` made ready for the given sizes and formats, reused while they stay the same.
bool prepare(Scaler& scaler, int from_width, int from_height, int width, int height,
             AVPixelFormat format, int flags) {
  scaler.reset(sws_getCachedContext(scaler.release(), from_width, from_height, AV_PIX_FMT_BGR24,
                                    width, height, format, flags, nullptr, nullptr, nullptr));
  return scaler != nullptr;
}

std::optional<BgrPicture> stretch(ClickoryMp4Writer& writer, BgrPicture picture, int width,
                                  int height) {
  if (picture.width == width && picture.height == height) return picture;
  if (!prepare(writer.stretcher, picture.width, picture.height, width, height, AV_PIX_FMT_BGR24,
               SWS_BILINEAR))
    return std::nullopt;
  BgrPicture stretched{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  const uint8_t* source[] = {picture.pixels.data()};
  const int source_stride[] = {picture.stride()};
  uint8_t* target[] = {stretched.pixels.data()};
  const int target_stride[] = {stretched.stride()};
  sws_scale(writer.stretcher.get(), source, source_stride, 0, picture.height, target,
            target_stride);
  return stretched;
}

// Converts the frame-sized top left of `picture` into the writer's frame. Cutting the odd
// last column and row keeps every pixel sharp, where resampling would blur text.
bool fill_frame(ClickoryMp4Writer& writer, const BgrPicture& picture) {
  AVFrame* frame = writer.frame.get();
  if (picture.width < frame->width || picture.height < frame->height) return false;
  if (!prepare(writer.converter, frame->width, frame->height, frame->width, frame->height,
               AV_PIX_FMT_YUV420P, SWS_BICUBIC) ||
      av_frame_make_writable(frame) < 0)
    return false;
  const uint8_t* source[] = {picture.pixels.data()};
  const int source_stride[] = {picture.stride()};
  sws_scale(writer.converter.get(), source, source_stride, 0, frame->height, frame->data,
            frame->linesize);
  return true;
}

void encode(ClickoryMp4Writer& writer, AVFrame* frame) {
  if (frame) frame->pts = writer.next_pts++;
  if (avcodec_send_frame(writer.encoder.get(), frame) >= 0) drain(writer);
}

int picture_size(const char* path, int* width, int* height) {
  std::optional<BgrPicture> picture = read_bgr_picture(path);
  if (!picture) return 0;
  *width = picture->width;
  *height = picture->height;
  return 1;
}

// An odd size is cut to the even size below, as OpenCV's writer does.
ClickoryMp4Writer* open(const char* path, int width, int height, double fps) {
  try {
    return open_writer(path, width & ~1, height & ~1, fps).release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

int add_picture(ClickoryMp4Writer* writer, const char* path, int picture_width,
                int picture_height) {
  try {
    if (picture_width <= 0 || picture_height <= 0) return 0;
    std::optional<BgrPicture> picture = read_bgr_picture(path);
    if (picture) picture = stretch(*writer, std::move(*picture), picture_width, picture_height);
    if (!picture || !fill_frame(*writer, *picture)) return 0;
    encode(*writer, writer->frame.get());
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

// Flushes the encoder and writes the index; without it a reader finds no frames at all.
void close(ClickoryMp4Writer* writer) {
  if (!writer) return;
  encode(*writer, nullptr);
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
// the encoder makes one packet per frame. A video without frames reads as none at all, as
// OpenCV's reader refuses to open it, so an export that added nothing fails alike.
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
