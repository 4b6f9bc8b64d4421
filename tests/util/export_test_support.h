#pragma once
// Helpers for the export tests: pictures to feed in, and independent readers for what comes
// out (python-docx for documents, ffprobe/ffmpeg for animations).

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bmp_file.h"
#include "support/host_program.h"

namespace clickory::testing {

// Runs a program without a shell and returns its standard output; exit status in `status`.
inline std::string run_program(const std::vector<std::string>& argv, int* status = nullptr) {
  return run_host_program(argv, status);
}

// The document as tests/tools/docx_dump.py prints it.
nlohmann::json read_docx(const std::filesystem::path& path);

// Checks every picture of a document read by read_docx against the page: no wider than
// `width_emu`, exactly that wide unless it would then leave less than `room_emu` of the
// first section's writable height for the lines beside it, and in the pixel proportions.
void expect_pictures_fit_the_page(const nlohmann::json& document, std::int64_t width_emu,
                                  std::int64_t room_emu,
                                  const std::vector<std::pair<int, int>>& pixel_sizes);

// ffprobe's JSON for the first video stream and its frames.
nlohmann::json probe_video(const std::filesystem::path& path);

// The first decoded frame as RGB bytes (ffmpeg).
std::vector<std::uint8_t> first_frame_rgb(const std::filesystem::path& path);

// An RGB PNG of one colour.
void write_solid_png(const std::filesystem::path& path, int width, int height, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b);
// An RGBA PNG of one colour and alpha.
void write_rgba_png(const std::filesystem::path& path, int width, int height, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b, std::uint8_t a);
// A solid RGB PNG of that size in a fixed colour.
void write_solid_picture(const std::filesystem::path& path, int width, int height);
// Writes raw bytes.
void write_bytes(const std::filesystem::path& path, const std::string& bytes);
std::string read_bytes(const std::filesystem::path& path);
// A text file meant for an editor, which has the system's line ends (CR LF on Windows), as
// text with LF line ends; a line end of the other kind fails the test.
std::string read_text_file(const std::filesystem::path& path);

// Whether files in `folder` keep their creation time when their modification time is set
// (Wine on a Linux file system reports the modification time as the creation time).
bool creation_times_kept(const std::filesystem::path& folder);

// Returns once a file created now in `folder` would get a later creation time than
// `previous` (file systems stamp files with a coarse clock tick).
void wait_for_later_creation_time(const std::filesystem::path& folder, const std::filesystem::path& previous);

// A PNG signature and header claiming the size, with no pixel data behind it.
std::string png_header_only(std::uint32_t width, std::uint32_t height);

// A PNG whose every chunk is whole and checksummed (header, a token of pixel data, end)
// claiming the size: it passes every check short of decoding its pixels.
std::string png_claiming(std::uint32_t width, std::uint32_t height);

}  // namespace clickory::testing
