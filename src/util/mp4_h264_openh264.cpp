// The H.264 encoder on OpenH264 (mp4_h264.h).
#include <wels/codec_api.h>

#include <cstring>

#include "util/mp4_h264.h"

namespace clickory::mp4 {
namespace {

// Fixed quality rather than a bit rate: text stays sharp on every frame (above 50 dB luma
// PSNR on desktop shots), and a frame that barely changes costs next to nothing.
constexpr int kQp = 18;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;

// Browsers take untagged video as limited-range BT.709; the frames are converted so and the
// stream says so as well.
void tag_colours(SSpatialLayerConfig& layer) {
  layer.bVideoSignalTypePresent = true;
  layer.uiVideoFormat = 5;  // unspecified
  layer.bFullRange = false;
  layer.bColorDescriptionPresent = true;
  layer.uiColorPrimaries = CP_BT709;
  layer.uiTransferCharacteristics = TRC_BT709;
  layer.uiColorMatrix = CM_BT709;
}

void set_layer(SEncParamExt& params, int width, int height) {
  SSpatialLayerConfig& layer = params.sSpatialLayers[0];
  layer.iVideoWidth = width;
  layer.iVideoHeight = height;
  layer.fFrameRate = params.fMaxFrameRate;
  layer.iSpatialBitrate = params.iTargetBitrate;
  layer.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
  // High profile for CABAC, which saves a third of the size against Baseline's CAVLC.
  layer.uiProfileIdc = PRO_HIGH;
  layer.uiLevelIdc = LEVEL_UNKNOWN;
  layer.iDLayerQp = kQp;
  layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  tag_colours(layer);
}

// Screen-content coding at a fixed QP; one key frame at the start only; one thread, since
// OpenH264's threads make the output differ from run to run and larger. The lowest frame
// rate it takes is 1: the file's own timing gives each frame its real duration.
SEncParamExt parameters(ISVCEncoder* encoder, int width, int height) {
  SEncParamExt params;
  std::memset(&params, 0, sizeof params);
  encoder->GetDefaultParams(&params);
  params.iUsageType = SCREEN_CONTENT_REAL_TIME;
  params.iPicWidth = width;
  params.iPicHeight = height;
  params.iRCMode = RC_OFF_MODE;
  params.fMaxFrameRate = 1.0f;
  params.iTargetBitrate = 10'000'000;  // not used without rate control, but must be valid
  params.iMaxBitrate = UNSPECIFIED_BIT_RATE;
  params.iTemporalLayerNum = 1;
  params.iSpatialLayerNum = 1;
  params.uiIntraPeriod = 0;
  params.eSpsPpsIdStrategy = CONSTANT_ID;
  params.bPrefixNalAddingCtrl = false;
  params.iEntropyCodingModeFlag = 1;
  params.bEnableFrameSkip = false;
  params.iMultipleThreadIdc = 1;
  params.bEnableSceneChangeDetect = false;
  params.bEnableAdaptiveQuant = false;
  params.bEnableBackgroundDetection = false;
  params.bEnableDenoise = false;
  params.bEnableLongTermReference = false;
  params.bEnableFrameCroppingFlag = true;
  // H.264's deblocking smooths block edges, which in a screenshot are mostly the edges of
  // letters: off, the same size keeps some 3 dB more luma PSNR on text.
  params.iLoopFilterDisableIdc = 1;
  set_layer(params, width, height);
  return params;
}

int nal_type(const std::uint8_t* nal, int length) {
  // OpenH264 starts every NAL unit with a four-byte start code.
  return length > 4 ? nal[4] & 0x1F : -1;
}

// The NAL units of `info`; `parameter_sets` chooses the sets only, or everything but them.
void collect(const SFrameBSInfo& info, bool parameter_sets, std::vector<std::uint8_t>& out) {
  for (int layer = 0; layer < info.iLayerNum; ++layer) {
    const SLayerBSInfo& bits = info.sLayerInfo[layer];
    const std::uint8_t* nal = bits.pBsBuf;
    for (int i = 0; i < bits.iNalCount; ++i) {
      const int length = bits.pNalLengthInByte[i];
      const int type = nal_type(nal, length);
      if ((type == kNalSps || type == kNalPps) == parameter_sets)
        out.insert(out.end(), nal, nal + length);
      nal += length;
    }
  }
}

}  // namespace

std::unique_ptr<H264Encoder> H264Encoder::open(int width, int height) {
  if (width <= 0 || height <= 0 || width % 2 || height % 2) return nullptr;
  ISVCEncoder* raw = nullptr;
  if (WelsCreateSVCEncoder(&raw) != 0 || !raw) return nullptr;
  std::unique_ptr<H264Encoder> encoder(new H264Encoder(raw));
  int quiet = WELS_LOG_QUIET;
  raw->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
  const SEncParamExt params = parameters(raw, width, height);
  if (raw->InitializeExt(&params) != cmResultSuccess) {
    encoder->encoder_ = nullptr;  // never initialised: destroyed without uninitialising
    WelsDestroySVCEncoder(raw);
    return nullptr;
  }
  int format = videoFormatI420;
  raw->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  if (!encoder->read_parameter_sets()) return nullptr;
  return encoder;
}

H264Encoder::~H264Encoder() {
  if (!encoder_) return;
  encoder_->Uninitialize();
  WelsDestroySVCEncoder(encoder_);
}

bool H264Encoder::read_parameter_sets() {
  SFrameBSInfo info;
  std::memset(&info, 0, sizeof info);
  if (encoder_->EncodeParameterSets(&info) != cmResultSuccess) return false;
  collect(info, true, parameter_sets_);
  return !parameter_sets_.empty();
}

bool H264Encoder::encode(const YuvPlanes& picture, CodedFrame& out) {
  SSourcePicture source;
  std::memset(&source, 0, sizeof source);
  source.iColorFormat = videoFormatI420;
  source.iPicWidth = picture.width;
  source.iPicHeight = picture.height;
  for (int i = 0; i < 3; ++i) {
    source.iStride[i] = picture.strides[i];
    source.pData[i] = picture.planes[i];
  }
  source.uiTimeStamp = frames_ * 1000;  // milliseconds at the encoder's one frame a second
  SFrameBSInfo info;
  std::memset(&info, 0, sizeof info);
  if (encoder_->EncodeFrame(&source, &info) != cmResultSuccess) return false;
  if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid)
    return false;
  ++frames_;
  out.bytes.clear();
  collect(info, false, out.bytes);
  out.key = info.eFrameType == videoFrameTypeIDR;
  return !out.bytes.empty();
}

}  // namespace clickory::mp4
