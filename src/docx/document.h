#pragma once
// A Word document as plain data: paragraphs of runs, inline pictures and one section.
// Building it never touches the disk except to read pictures; save_docx writes it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace clickory::docx {

// Raised for a picture that cannot be used or a package that cannot be written.
class DocxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::int64_t kEmuPerInch = 914400;
constexpr int kTwipsPerInch = 1440;
// The largest extent a document may give a drawing.
constexpr std::int64_t kMaxExtentEmu = 27273042316900;

struct RgbColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const RgbColour&) const = default;
};

// A picture as it goes into the package: a file stored as it is, which is read again when
// the document is saved (so that a long report does not hold every picture in memory), or
// bytes made here (a picture converted to PNG).
struct Picture {
  std::string bytes;            // the bytes made here; empty for a stored file
  std::filesystem::path file;   // the stored file, when `bytes` is empty
  std::uint64_t file_size = 0;  // and its size and CRC-32 as checked when it was added:
  std::uint32_t file_crc = 0;   // saving refuses a file that changed since
  std::string extension;        // "png", "jpeg", "gif" or "bmp"
  int pixel_width = 0;
  int pixel_height = 0;
};

// An inline picture placed in a run, at its displayed size.
struct InlinePicture {
  int index = 0;  // position in Document::pictures, counted from 0
  std::int64_t width_emu = 0;
  std::int64_t height_emu = 0;
};

enum class Break { none, page };

// A stretch of text with one look. Line feeds in `text` become line breaks, tabs become tabs.
struct Run {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::optional<double> size_pt;
  std::optional<RgbColour> colour;
  Break break_after = Break::none;
  std::optional<InlinePicture> picture;
};

enum class Alignment { start, center };

struct Paragraph {
  std::string style;  // style id, empty for Normal
  Alignment alignment = Alignment::start;
  bool keep_with_next = false;  // on the same page as the paragraph after it
  std::vector<Run> runs;

  Run& add_run(std::string text = {});
};

// Page size and margins in twentieths of a point.
struct Section {
  int page_width = 12240;   // Letter, 8.5 in
  int page_height = 15840;  // 11 in
  int margin_top = 1440;
  int margin_bottom = 1440;
  int margin_left = 1800;
  int margin_right = 1800;
  int header = 720;
  int footer = 720;
};

class Document {
 public:
  std::vector<Paragraph> paragraphs;
  std::vector<Picture> pictures;
  Section section;

  Paragraph& add_paragraph(std::string text = {});
  // Level 0 is the Title style, 1 to 9 the Heading styles; the text is the paragraph's one run.
  Paragraph& add_heading(std::string text, int level);
  // A paragraph holding only a page break.
  Paragraph& add_page_break();
  // Reads the picture at `path` and adds it in a paragraph of its own, `width_emu` wide with
  // the height following its aspect ratio; a picture that would be taller than a positive
  // `max_height_emu` is scaled down to that height, its proportions kept. Raises DocxError
  // (adding nothing) when the file is no usable picture.
  Paragraph& add_picture(const std::filesystem::path& path, std::int64_t width_emu,
                         std::int64_t max_height_emu = 0);

 private:
  std::string read_buffer_;  // each added picture's file, read whole to be checked
};

constexpr std::int64_t kEmuPerPoint = 12700;
constexpr std::int64_t kEmuPerTwip = 635;

// The height that keeps a picture's proportions at the given width.
std::int64_t scaled_height(std::int64_t width_emu, int pixel_width, int pixel_height);
// The height of a page that text and pictures may fill: the page without its top and
// bottom margins.
std::int64_t writable_height_emu(const Section& section);

}  // namespace clickory::docx
