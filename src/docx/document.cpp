#include "docx/document.h"

#include <algorithm>
#include <cmath>

#include "docx/picture_file.h"

namespace clickory::docx {

Run& Paragraph::add_run(std::string text) {
  runs.push_back(Run{});
  runs.back().text = std::move(text);
  return runs.back();
}

Paragraph& Document::add_paragraph(std::string text) {
  paragraphs.push_back(Paragraph{});
  if (!text.empty()) paragraphs.back().add_run(std::move(text));
  return paragraphs.back();
}

Paragraph& Document::add_heading(std::string text, int level) {
  if (level < 0 || level > 9) throw DocxError("heading level must be 0 to 9");
  Paragraph& p = add_paragraph(std::move(text));
  p.style = level == 0 ? "Title" : "Heading" + std::to_string(level);
  return p;
}

Paragraph& Document::add_page_break() {
  Paragraph& p = add_paragraph();
  p.add_run().break_after = Break::page;
  return p;
}

Paragraph& Document::add_picture(const std::filesystem::path& path, std::int64_t width_emu,
                                 std::int64_t max_height_emu) {
  Picture picture = read_picture(path, read_buffer_);
  InlinePicture placed{static_cast<int>(pictures.size()), width_emu,
                       scaled_height(width_emu, picture.pixel_width, picture.pixel_height)};
  // A picture whose written width gives it a height beyond the format's range is no
  // screenshot; it is refused before any fitting to the page could hide that.
  if (placed.height_emu > kMaxExtentEmu || placed.width_emu > kMaxExtentEmu)
    throw DocxError("'" + path.string() + "' is " + std::to_string(picture.pixel_width) + " x " +
                    std::to_string(picture.pixel_height) + " pixels, too narrow and tall to place in a document");
  if (max_height_emu > 0 && placed.height_emu > max_height_emu) {
    placed.width_emu = std::max<std::int64_t>(
        1, scaled_height(max_height_emu, picture.pixel_height, picture.pixel_width));
    placed.height_emu = max_height_emu;
  }
  pictures.push_back(std::move(picture));
  Paragraph& p = add_paragraph();
  p.add_run().picture = placed;
  return p;
}

std::int64_t scaled_height(std::int64_t width_emu, int pixel_width, int pixel_height) {
  if (pixel_width <= 0) return 0;
  return std::llround(static_cast<double>(width_emu) * pixel_height / pixel_width);
}

std::int64_t writable_height_emu(const Section& section) {
  return static_cast<std::int64_t>(section.page_height - section.margin_top - section.margin_bottom) *
         kEmuPerTwip;
}

}  // namespace clickory::docx
