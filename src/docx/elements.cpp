#include "docx/elements.h"

#include <cmath>
#include <cstdio>

#include "docx/xml_text.h"

namespace clickory::docx {
namespace {

std::string hex_colour(const RgbColour& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

std::string text_element(const std::string& piece) {
  bool keep_blanks = !piece.empty() && (piece.front() == ' ' || piece.back() == ' ');
  return std::string(keep_blanks ? "<w:t xml:space=\"preserve\">" : "<w:t>") + xml_escape(piece) +
         "</w:t>";
}

}  // namespace

std::string picture_relationship_id(int index) { return "rIdImage" + std::to_string(index + 1); }

std::string run_properties_xml(const Run& run) {
  std::string props;
  if (run.bold) props += "<w:b/>";
  if (run.italic) props += "<w:i/>";
  if (run.colour) props += "<w:color w:val=\"" + hex_colour(*run.colour) + "\"/>";
  if (run.size_pt) {
    std::string half_points = std::to_string(std::lround(*run.size_pt * 2));
    props += "<w:sz w:val=\"" + half_points + "\"/><w:szCs w:val=\"" + half_points + "\"/>";
  }
  return props.empty() ? props : "<w:rPr>" + props + "</w:rPr>";
}

std::string run_content_xml(const std::string& text) {
  std::string out, piece;
  auto flush = [&] {
    if (!piece.empty()) out += text_element(piece);
    piece.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      flush();
      out += "<w:br/>";
    } else if (c == '\t') {
      flush();
      out += "<w:tab/>";
    } else {
      piece += c;
    }
  }
  flush();
  return out;
}

std::string drawing_xml(const InlinePicture& p, const std::string& relationship_id) {
  std::string id = std::to_string(p.index + 1);
  std::string extent = "cx=\"" + std::to_string(p.width_emu) + "\" cy=\"" + std::to_string(p.height_emu) + "\"";
  return "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
         "<wp:extent " + extent + "/><wp:docPr id=\"" + id + "\" name=\"Picture " + id + "\"/>"
         "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"image" + id + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"" + relationship_id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
         "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent + "/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

std::string run_xml(const Run& run) {
  std::string out = "<w:r>" + run_properties_xml(run) + run_content_xml(run.text);
  if (run.picture) out += drawing_xml(*run.picture, picture_relationship_id(run.picture->index));
  if (run.break_after == Break::page) out += "<w:br w:type=\"page\"/>";
  return out + "</w:r>";
}

std::string paragraph_properties_xml(const Paragraph& paragraph) {
  std::string props;
  if (!paragraph.style.empty()) props += "<w:pStyle w:val=\"" + xml_escape(paragraph.style) + "\"/>";
  if (paragraph.keep_with_next) props += "<w:keepNext/>";
  if (paragraph.alignment == Alignment::center) props += "<w:jc w:val=\"center\"/>";
  return props.empty() ? props : "<w:pPr>" + props + "</w:pPr>";
}

std::string paragraph_xml(const Paragraph& paragraph) {
  std::string out = "<w:p>" + paragraph_properties_xml(paragraph);
  for (const Run& run : paragraph.runs) out += run_xml(run);
  return out + "</w:p>";
}

std::string section_xml(const Section& s) {
  auto attr = [](const char* name, int value) {
    return std::string(" w:") + name + "=\"" + std::to_string(value) + "\"";
  };
  return "<w:sectPr><w:pgSz" + attr("w", s.page_width) + attr("h", s.page_height) + "/><w:pgMar" +
         attr("top", s.margin_top) + attr("right", s.margin_right) + attr("bottom", s.margin_bottom) +
         attr("left", s.margin_left) + attr("header", s.header) + attr("footer", s.footer) +
         attr("gutter", 0) + "/><w:cols w:space=\"720\"/><w:docGrid w:linePitch=\"360\"/></w:sectPr>";
}

}  // namespace clickory::docx
