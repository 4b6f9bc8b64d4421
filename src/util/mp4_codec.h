#pragma once
// The video encoder behind the MP4 export: OpenH264 with libavformat's MP4 muxer, which
// pull in FFmpeg's libraries, so it ships as a module of its own, libclickory_mp4.so beside
// the program (clickory_mp4.dll on Windows), loaded the first time an MP4 export is asked
// for rather than at every start. Only plain C data crosses the boundary; nothing is thrown
// across it.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ClickoryMp4Writer ClickoryMp4Writer;

struct ClickoryMp4Codec {
  // Stores the size of the picture at `path` and returns 1, or returns 0 when it cannot
  // be read as a picture. Not while a writer is open: the writer reads the next picture
  // meanwhile, and not every picture loader takes two at once.
  int (*picture_size)(const char* path, int* width, int* height);
  // Opens an MP4 file of H.264 video for pictures of `width` x `height`, each frame shown
  // for `seconds_per_frame`; a side that is odd is padded with white to the even size above
  // (and one below 16 pixels, to 16).
  // NULL when the encoder cannot write it.
  ClickoryMp4Writer* (*open)(const char* path, int width, int height, double seconds_per_frame);
  // Adds the picture at `path` as the next frame, stretched to the size given to open when it
  // has another. Returns 1, or 0 when it cannot be read (nothing is added then). The picture
  // at `next_path`, when not NULL, is read meanwhile for the call that adds it.
  int (*add_picture)(ClickoryMp4Writer* writer, const char* path, const char* next_path);
  // Finishes the file and frees the writer.
  void (*close)(ClickoryMp4Writer* writer);
  // The frames the video file at `path` holds, as a reader sees it; -1 when unreadable.
  int (*frames_in_file)(const char* path);
};

// The module exports this function under the name CLICKORY_MP4_CODEC_ENTRY.
typedef const struct ClickoryMp4Codec* (*ClickoryMp4CodecEntry)(void);

#define CLICKORY_MP4_CODEC_ENTRY "clickory_mp4_codec"
#define CLICKORY_MP4_LIBRARY_BASE "clickory_mp4"

// How a module marks its entry function for export.
#ifdef _WIN32
#define CLICKORY_MP4_EXPORT extern "C" __declspec(dllexport)
#else
#define CLICKORY_MP4_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
}
#endif
