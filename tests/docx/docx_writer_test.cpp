// The DOCX writer: one element's XML at a time, then whole packages read back by python-docx.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/temporary_file.h"
#include "support/child_process.h"

#include "docx/docx_writer.h"
#include "docx/elements.h"
#include "docx/package_parts.h"
#include "docx/picture_file.h"
#include "docx/xml_text.h"
#include "common/temporary_file.h"
#include "support/child_process.h"
#include "support/host_program.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"

namespace clickory::docx {
namespace {

using testing::read_docx;
using testing::TempDir;

struct EscapeCase {
  std::string input;
  std::string expected;
};

TEST(XmlEscape, KeepsTextReadableAndWellFormed) {
  const EscapeCase cases[] = {
      {"plain", "plain"},
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {std::string("bell\x07nul\0x", 10), "bellnulx"},                 // controls XML cannot hold
      {"\xEF\xBF\xBE\xEF\xBF\xBF!", "!"},                              // U+FFFE, U+FFFF
      {"caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},  // é, Hebrew
      {"bad\xFF\xC3(", "bad\xEF\xBF\xBD\xEF\xBF\xBD("},                // invalid bytes -> U+FFFD
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},      // encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                        // overlong '/'
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                        // emoji stays
  };
  for (const auto& c : cases) EXPECT_EQ(xml_escape(c.input), c.expected) << c.input;
}

TEST(Elements, RunPropertiesCarryTheLook) {
  docx::Run run;
  EXPECT_EQ(run_properties_xml(run), "");
  run.bold = run.italic = true;
  run.size_pt = 9;
  run.colour = RgbColour{108, 117, 125};
  EXPECT_EQ(run_properties_xml(run),
            "<w:rPr><w:b/><w:i/><w:color w:val=\"6C757D\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>");
}

TEST(Elements, LineFeedsAndTabsBecomeBreaks) {
  EXPECT_EQ(run_content_xml("a\nb\r\nc\rd\te"),
            "<w:t>a</w:t><w:br/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br/><w:t>d</w:t><w:tab/><w:t>e</w:t>");
  EXPECT_EQ(run_content_xml(" x "), "<w:t xml:space=\"preserve\"> x </w:t>");
  EXPECT_EQ(run_content_xml("x<\x01"), "<w:t>x&lt;</w:t>");
  EXPECT_EQ(run_content_xml("end\n"), "<w:t>end</w:t><w:br/>");
}

TEST(Elements, ParagraphWithStyleAlignmentAndPageBreak) {
  Paragraph p;
  p.style = "Heading2";
  p.alignment = Alignment::center;
  p.add_run("T").break_after = Break::page;
  EXPECT_EQ(paragraph_xml(p),
            "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:jc w:val=\"center\"/></w:pPr>"
            "<w:r><w:t>T</w:t><w:br w:type=\"page\"/></w:r></w:p>");
  EXPECT_EQ(paragraph_xml(Paragraph{}), "<w:p></w:p>");
}

TEST(Elements, SectionHasLetterPageAndMargins) {
  EXPECT_EQ(section_xml(Section{}),
            "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
            "w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
            "<w:cols w:space=\"720\"/><w:docGrid w:linePitch=\"360\"/></w:sectPr>");
}

TEST(Elements, DrawingNamesItsMediaAndSize) {
  std::string xml = drawing_xml(InlinePicture{2, 5486400, 3086100}, "rIdImage3");
  EXPECT_NE(xml.find("<wp:extent cx=\"5486400\" cy=\"3086100\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<a:blip r:embed=\"rIdImage3\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:docPr id=\"3\""), std::string::npos);
}

TEST(PackageParts, ContentTypesListPictureFormats) {
  std::string xml = content_types_xml({"gif", "png"});
  EXPECT_NE(xml.find("<Default Extension=\"gif\" ContentType=\"image/gif\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<Default Extension=\"png\" ContentType=\"image/png\"/>"), std::string::npos);
  EXPECT_EQ(xml.find("jpeg"), std::string::npos);
}

struct HeaderCase {
  const char* what;
  std::string bytes;
  std::optional<PictureHeader> expected;
};

std::string jpeg_with_size(int w, int h) {
  std::string s("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8);  // SOI, APP0 of 2 bytes payload
  s += std::string("\xFF\xC0\x00\x11\x08", 5);
  s += static_cast<char>(h >> 8);
  s += static_cast<char>(h & 0xFF);
  s += static_cast<char>(w >> 8);
  s += static_cast<char>(w & 0xFF);
  return s + std::string(12, '\0');
}

TEST(PictureHeader, SizeFromTheHeaderOnly) {
  std::string gif = "GIF89a";
  gif += std::string("\x40\x01\xF0\x00", 4);  // 320 x 240, little-endian
  std::string bmp = testing::solid_bmp(7, 5);
  std::string top_down = bmp;
  top_down[22] = static_cast<char>(-5), top_down[23] = top_down[24] = top_down[25] = '\xFF';
  const HeaderCase cases[] = {
      {"png", testing::png_header_only(1920, 1080), PictureHeader{"png", 1920, 1080}},
      {"huge png", testing::png_header_only(30000, 30000), PictureHeader{"png", 30000, 30000}},
      {"jpeg", jpeg_with_size(640, 480), PictureHeader{"jpeg", 640, 480}},
      {"gif", gif, PictureHeader{"gif", 320, 240}},
      {"bmp", bmp, PictureHeader{"bmp", 7, 5}},
      {"top-down bmp", top_down, PictureHeader{"bmp", 7, 5}},
      {"png cut short", testing::png_header_only(10, 10).substr(0, 20), std::nullopt},
      {"png of zero width", testing::png_header_only(0, 10), std::nullopt},
      {"jpeg without frame", std::string("\xFF\xD8\xFF\xD9", 4), std::nullopt},
      {"text", "hello, this is no picture", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = read_picture_header(c.bytes);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->extension, c.expected->extension) << c.what;
    EXPECT_EQ(got->width, c.expected->width) << c.what;
    EXPECT_EQ(got->height, c.expected->height) << c.what;
  }
}

class DocxPackage : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(DocxPackage, PythonDocxReadsParagraphsRunsAndSection) {
  Document doc;
  doc.add_heading("Title text", 0).alignment = Alignment::center;
  doc.add_heading("Second", 2).runs.front().colour = RgbColour{220, 38, 38};
  Paragraph& p = doc.add_paragraph();
  docx::Run& bold = p.add_run("Bold line\n");
  bold.bold = true;
  docx::Run& small = p.add_run("small <&> \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  small.italic = true;
  small.size_pt = 9;
  doc.add_page_break();
  doc.section.margin_left = 1440;
  save_docx(doc, dir / "out.docx");

  auto d = read_docx(dir / "out.docx");
  auto& ps = d["paragraphs"];
  ASSERT_EQ(ps.size(), 4u);
  EXPECT_EQ(ps[0]["style"], "Title");
  EXPECT_EQ(ps[0]["alignment"], "center");
  EXPECT_EQ(ps[1]["style"], "Heading 2");
  EXPECT_EQ(ps[1]["runs"][0]["colour"], "DC2626");
  EXPECT_EQ(ps[2]["style"], "Normal");
  EXPECT_EQ(ps[2]["runs"][0]["text"], "Bold line\n");
  EXPECT_TRUE(ps[2]["runs"][0]["bold"]);
  EXPECT_EQ(ps[2]["runs"][1]["text"], "small <&> \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  EXPECT_EQ(ps[2]["runs"][1]["size"], 9.0);
  EXPECT_EQ(ps[3]["runs"][0]["breaks"], nlohmann::json::array({"page"}));
  EXPECT_EQ(d["sections"][0]["left"], 914400);
  EXPECT_EQ(d["sections"][0]["right"], 1143000);
  EXPECT_EQ(d["sections"][0]["page_width"], 7772400);
  for (const char* style : {"Title", "Normal", "Heading 1", "Heading 9"})
    EXPECT_NE(std::find(d["styles"].begin(), d["styles"].end(), style), d["styles"].end()) << style;
}

TEST_F(DocxPackage, PicturesKeepTheirAspectRatioAndStoredBytes) {
  testing::write_solid_png(dir / "a.png", 200, 100, 1, 2, 3);
  testing::write_bytes(dir / "b.bmp", testing::solid_bmp(30, 60));
  testing::write_solid_png(dir / "c.webp", 40, 10, 9, 9, 9);
  testing::write_solid_png(dir / "d.jpg", 64, 48, 200, 10, 10);
  Document doc;
  for (const char* name : {"a.png", "b.bmp", "c.webp", "d.jpg"}) doc.add_picture(dir / name, 6 * kEmuPerInch);
  EXPECT_EQ(doc.pictures[2].extension, "png");  // WebP converted
  save_docx(doc, dir / "p.docx");

  auto d = read_docx(dir / "p.docx");
  const std::pair<long, long> expected[] = {
      {5486400, 2743200}, {5486400, 10972800}, {5486400, 1371600}, {5486400, 4114800}};
  ASSERT_EQ(d["paragraphs"].size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    auto size = d["paragraphs"][i]["runs"][0]["pictures"][0];
    EXPECT_EQ(size[0], expected[i].first) << i;
    EXPECT_EQ(size[1], expected[i].second) << i;
  }
  std::string listing = testing::run_program({"unzip", "-v", testing::host_path(dir / "p.docx")});
  if (!listing.empty()) {
    EXPECT_NE(listing.find("Stored"), std::string::npos);
    EXPECT_NE(listing.find("Defl"), std::string::npos);
    // Stored as it was, byte for byte.
    EXPECT_EQ(testing::run_program({"unzip", "-p", testing::host_path(dir / "p.docx"), "word/media/image1.png"}),
              testing::read_bytes(dir / "a.png"));
  }
}

// A picture file is read again when the document is written: one that changed or went
// after it was checked fails the save by name, and the earlier document stays.
TEST_F(DocxPackage, PictureChangedBeforeSavingFailsTheSave) {
  namespace fs = std::filesystem;
  constexpr const char* kChanged = "shot.png' changed while the document was being written";
  struct ChangeCase {
    const char* what;
    void (*change)(const fs::path& picture);
    const char* reason;
  };
  const ChangeCase cases[] = {
      {"cut short",
       [](const fs::path& p) { testing::write_bytes(p, testing::read_bytes(p).substr(0, fs::file_size(p) / 2)); },
       kChanged},
      {"same size, other bytes",
       [](const fs::path& p) {
         std::string c = testing::read_bytes(p);
         c[c.size() / 2] ^= 0x5A;
         testing::write_bytes(p, c);
       },
       kChanged},
      {"removed", [](const fs::path& p) { fs::remove(p); },
       "shot.png' cannot be opened again to be written: No such file or directory"},
      {"a folder in its place",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       kChanged},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "shot.png");
    testing::write_solid_png(dir / "shot.png", 64, 32, 10, 20, 30);
    Document doc;
    doc.add_picture(dir / "shot.png", 6 * kEmuPerInch);
    save_docx(Document{}, dir / "keep.docx");
    std::string before = testing::read_bytes(dir / "keep.docx");
    c.change(dir / "shot.png");
    try {
      save_docx(doc, dir / "keep.docx");
      ADD_FAILURE() << c.what << ": saved";
    } catch (const DocxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(testing::read_bytes(dir / "keep.docx"), before) << c.what;
    for (const auto& entry : fs::directory_iterator(dir.path()))  // no half-written package left
      EXPECT_TRUE(entry.path().filename() == "keep.docx" || entry.path().filename() == "shot.png")
          << c.what << ": " << entry.path();
  }
}

TEST_F(DocxPackage, UnusablePicturesAreRefusedWithAReason) {
  std::filesystem::create_directory(dir / "folder.png");
  testing::write_bytes(dir / "empty.png", "");
  testing::write_bytes(dir / "text.png", "not a picture at all");
  testing::write_bytes(dir / "cut.png", testing::png_header_only(10, 10).substr(0, 12));
  testing::write_bytes(dir / "header-only.png", testing::png_header_only(10, 10));
#ifndef _WIN32
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
#endif
  // A picture that would be converted, whose 36 bytes claim 256 million pixels.
  const char huge_webp[] = "RIFF\x1c\0\0\0WEBPVP8L\x10\0\0\0\x2f\x7f\xfe\x9f\x0f\0\0\0\0\0\0\0\0\0\0\0";
  testing::write_bytes(dir / "huge.webp", std::string(huge_webp, sizeof huge_webp - 1));
  const std::pair<const char*, const char*> cases[] = {
      {"folder.png", "is a directory"},
      {"empty.png", "is empty"},
      {"text.png", "is no picture that can be read"},
      {"cut.png", "is no picture that can be read"},
      {"header-only.png", "is cut short or damaged"},
      {"missing.png", "cannot be opened: No such file or directory"},
#ifndef _WIN32
      {"fifo.png", "is not a regular file"},  // refused at once, not waited on for a writer
#endif
      // Wine's WIC has no WebP decoder, which Windows has.
      {"huge.webp", testing::under_wine() ? "cannot identify image file" : "the picture is too large (16000 x 16000 pixels"},
  };
  for (const auto& [name, reason] : cases) {
    Document doc;
    try {
      doc.add_picture(dir / name, kEmuPerInch);
      ADD_FAILURE() << name << " was accepted";
    } catch (const DocxError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << name << ": " << e.what();
    }
    EXPECT_TRUE(doc.paragraphs.empty()) << name;
    EXPECT_TRUE(doc.pictures.empty()) << name;
  }
}

TEST_F(DocxPackage, HugePictureHeaderIsEmbeddedWithoutDecoding) {
  testing::write_bytes(dir / "huge.png", testing::png_claiming(30000, 30000));
  Document doc;
  doc.add_picture(dir / "huge.png", 6 * kEmuPerInch);
  save_docx(doc, dir / "huge.docx");
  auto d = read_docx(dir / "huge.docx");
  EXPECT_EQ(d["paragraphs"][0]["runs"][0]["pictures"][0], nlohmann::json::array({5486400, 5486400}));
}

TEST_F(DocxPackage, FailedSaveKeepsTheEarlierFile) {
  if (!testing::child_processes_available()) GTEST_SKIP() << "needs a child process of its own";
  Document doc;
  doc.add_paragraph("first");
  save_docx(doc, dir / "keep.docx");
  std::string before = testing::read_bytes(dir / "keep.docx");
  // The disk fills up half-way through the new package.
  std::string noise;
  for (unsigned n = 1; noise.size() < before.size() * 4; n = n * 1103515245u + 12345u)
    noise += static_cast<char>('a' + (n >> 16) % 26);  // text that does not compress away
  doc.add_paragraph(noise);
  int code = testing::run_in_child([&] {
    testing::limit_file_size(before.size() / 2);
    try {
      save_docx(doc, dir / "keep.docx");
    } catch (const clickory::SaveError& e) {
      return std::string(e.what()).ends_with("keep.docx: the disk is full.") ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testing::read_bytes(dir / "keep.docx"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(DocxPackage, FailedSaveLeavesNoFileBehind) {
  Document doc;
  doc.add_paragraph("text");
  std::filesystem::create_directories(dir / "taken.docx" / "inside");  // a folder under the name
  EXPECT_ANY_THROW(save_docx(doc, dir / "taken.docx"));
  EXPECT_ANY_THROW(save_docx(doc, dir / "no-such-folder" / "x.docx"));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "taken.docx") << "left behind: " << entry.path();
}

}  // namespace
}  // namespace clickory::docx
