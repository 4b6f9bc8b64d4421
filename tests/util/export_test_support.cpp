#include "export_test_support.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/file_times.h"

namespace clickory::testing {

nlohmann::json read_docx(const std::filesystem::path& path) {
  const char* source = std::getenv("CLICKORY_SOURCE_DIR");
  std::filesystem::path script = std::filesystem::path(source ? source : ".") / "tests/tools/docx_dump.py";
  int status = 0;
  std::string out = run_program({"/usr/bin/python3", host_path(script), host_path(path)}, &status);
  if (status != 0) throw std::runtime_error("python-docx could not read " + path.string());
  return nlohmann::json::parse(out);
}

void expect_pictures_fit_the_page(const nlohmann::json& document, std::int64_t width_emu,
                                  std::int64_t room_emu,
                                  const std::vector<std::pair<int, int>>& pixel_sizes) {
  const nlohmann::json& section = document["sections"].at(0);
  const std::int64_t writable = section["page_height"].get<std::int64_t>() -
                                section["top"].get<std::int64_t>() -
                                section["bottom"].get<std::int64_t>();
  std::vector<std::pair<std::int64_t, std::int64_t>> extents;
  for (const auto& p : document["paragraphs"])
    for (const auto& r : p["runs"])
      for (const auto& e : r["pictures"]) extents.emplace_back(e[0], e[1]);
  ASSERT_EQ(extents.size(), pixel_sizes.size());
  for (size_t i = 0; i < extents.size(); ++i) {
    auto [cx, cy] = extents[i];
    auto [w, h] = pixel_sizes[i];
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " px");
    EXPECT_LE(cy + room_emu, writable) << "picture and caption fit one page";
    EXPECT_LE(cx, width_emu);
    if (cx < width_emu) EXPECT_EQ(cy + room_emu, writable) << "scaled down no further than needed";
    // Proportions kept, give or take the rounding of one side to whole EMU.
    EXPECT_LE(std::llabs(cx * h - cy * w), std::max(w, h)) << cx << " x " << cy << " EMU";
  }
}

nlohmann::json probe_video(const std::filesystem::path& path) {
  std::string out = run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                 "stream=codec_name,profile,pix_fmt,color_range,color_space,color_primaries,color_transfer,"
                                 "width,height,r_frame_rate,avg_frame_rate,nb_read_frames:"
                                 "frame=duration_time,pkt_duration_time",
                                 "-of", "json", host_path(path)});
  return nlohmann::json::parse(out);
}

std::vector<std::uint8_t> first_frame_rgb(const std::filesystem::path& path) {
  std::string out = run_program(
      {"ffmpeg", "-v", "error", "-i", host_path(path), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  return {out.begin(), out.end()};
}

static void put_be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

static void put_chunk(std::string& s, const std::string& type, const std::string& data) {
  put_be32(s, static_cast<std::uint32_t>(data.size()));
  std::string body = type + data;
  s += body;
  put_be32(s, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// An 8-bit PNG of `bands` channels (3: RGB, 4: RGBA) written here with zlib, so the pictures
// fed in do not come from the codec under test.
static void save_from_memory(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels, int width,
                             int height, int bands) {
  std::string header;
  put_be32(header, static_cast<std::uint32_t>(width));
  put_be32(header, static_cast<std::uint32_t>(height));
  header += std::string(bands == 4 ? "\x08\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
  std::string rows;
  size_t row_bytes = static_cast<size_t>(width) * bands;
  for (int y = 0; y < height; ++y) {
    rows += '\0';  // no filter
    rows.append(reinterpret_cast<const char*>(pixels.data()) + y * row_bytes, row_bytes);
  }
  uLongf length = compressBound(rows.size());
  std::string deflated(length, '\0');
  if (compress(reinterpret_cast<Bytef*>(deflated.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
               rows.size()) != Z_OK)
    throw std::runtime_error("cannot compress test picture");
  deflated.resize(length);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", deflated);
  put_chunk(png, "IEND", "");
  write_bytes(path, png);
}

void write_solid_png(const std::filesystem::path& path, int width, int height, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b) {
  std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
  save_from_memory(path, px, width, height, 3);
}

void write_rgba_png(const std::filesystem::path& path, int width, int height, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b, std::uint8_t a) {
  std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
  save_from_memory(path, px, width, height, 4);
}

void write_solid_picture(const std::filesystem::path& path, int width, int height) {
  write_solid_png(path, width, height, 30, 120, 200);
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string read_text_file(const std::filesystem::path& path) {
#ifdef _WIN32
  constexpr bool crlf = true;
#else
  constexpr bool crlf = false;
#endif
  std::string bytes = read_bytes(path), text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bool ends_line = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r') && crlf)
      ADD_FAILURE() << path << ": LF without CR at byte " << i;
    if (ends_line && !crlf) ADD_FAILURE() << path << ": CR LF at byte " << i;
    if (!ends_line || !crlf) text += bytes[i];
  }
  return text;
}

bool creation_times_kept(const std::filesystem::path& folder) {
  auto probe = folder / ".creation-kept-probe";
  write_bytes(probe, "");
  auto before = platform::file_creation_time(probe);
  std::filesystem::last_write_time(probe, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  auto after = platform::file_creation_time(probe);
  std::filesystem::remove(probe);
  return before && after && *before == *after;
}

void wait_for_later_creation_time(const std::filesystem::path& folder, const std::filesystem::path& previous) {
  auto before = platform::file_creation_time(previous);
  auto probe = folder / ".creation-probe";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    write_bytes(probe, "");
    auto now = platform::file_creation_time(probe);
    std::filesystem::remove(probe);
    if (!before || (now && *now > *before)) return;
  }
  throw std::runtime_error("creation times do not advance");
}

std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  put_be32(s, 13);
  s += "IHDR";
  put_be32(s, width);
  put_be32(s, height);
  s += std::string("\x08\x02\x00\x00\x00", 5);
  put_be32(s, 0);  // CRC left wrong: nothing reads further than the size
  return s;
}

std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string header;
  put_be32(header, width);
  put_be32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string s("\x89PNG\r\n\x1a\n", 8);
  put_chunk(s, "IHDR", header);
  put_chunk(s, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  put_chunk(s, "IEND", "");
  return s;
}

}  // namespace clickory::testing
