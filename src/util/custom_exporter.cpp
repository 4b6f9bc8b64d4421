#include "util/custom_exporter.h"
#include "common/utf8_path.h"

#include <algorithm>
#include <filesystem>

#include "common/clock.h"
#include "common/temporary_file.h"
#include "common/time_format.h"
#include "docx/docx_writer.h"
#include "util/export_pictures.h"
#include "util/progress.h"
#include "util/text.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

constexpr docx::RgbColour kHeadingRed{220, 38, 38};
constexpr docx::RgbColour kEditedGreen{40, 167, 69};
constexpr docx::RgbColour kGrey{108, 117, 125};
constexpr docx::RgbColour kErrorRed{220, 53, 69};
constexpr std::int64_t kReportPictureWidth = 6 * docx::kEmuPerInch;
constexpr double kCaptionSize = 9;
// Room a picture leaves on its page for what always stands with it: the heading above it
// (13 pt with 10 pt of space before), the caption and the line of the page break below it,
// each with its line's leading, and the descent of the picture's own line.
constexpr std::int64_t kReportRoomBesidePicture = 66 * docx::kEmuPerPoint;
// The title block on the first page: the title with its rule and space, four lines of
// information and an empty line.
constexpr std::int64_t kRoomForTitleBlock = 130 * docx::kEmuPerPoint;
// A description: its label and the empty line after it, and per line of 11 pt text. A line
// holds about 70 characters of ordinary text across the text width.
constexpr std::int64_t kRoomForDescription = 30 * docx::kEmuPerPoint;
constexpr std::int64_t kRoomPerDescriptionLine = 14 * docx::kEmuPerPoint;
constexpr std::size_t kCharactersPerLine = 70;

docx::Run& grey_note(docx::Paragraph& p, std::string text) {
  docx::Run& run = p.add_run(std::move(text));
  run.italic = true;
  run.size_pt = kCaptionSize;
  run.colour = kGrey;
  p.alignment = docx::Alignment::center;
  return run;
}

void add_error_line(docx::Document& doc, std::string text) {
  docx::Run& run = doc.add_paragraph().add_run(std::move(text));
  run.italic = true;
  run.colour = kErrorRed;
}

void add_header(docx::Document& doc, const std::vector<ScreenshotRecord>& records, WallTime now) {
  doc.add_heading("Clickory Documentation Report", 0).alignment = docx::Alignment::center;
  auto edited = std::count_if(records.begin(), records.end(), [](const auto& r) { return r.edited; });
  docx::Paragraph& info = doc.add_paragraph();
  info.alignment = docx::Alignment::center;
  info.add_run("Generated: " + format_local_time(now, "%Y-%m-%d %H:%M:%S") + "\n").bold = true;
  info.add_run("Total Screenshots: " + std::to_string(records.size()) + "\n");
  info.add_run("Edited Descriptions: " + std::to_string(edited) + "\n");
  doc.add_paragraph();
}

// The heading and the description keep to the page of the picture they belong to.
void add_description(docx::Document& doc, const std::string& description, bool edited) {
  docx::Paragraph& label = doc.add_paragraph();
  label.keep_with_next = true;
  label.add_run("Description: ").bold = true;
  if (edited) {
    docx::Run& note = label.add_run("\u2713 Edited by user");
    note.italic = true;
    note.colour = kEditedGreen;
  }
  docx::Paragraph& text = doc.add_paragraph();
  text.keep_with_next = true;
  text.add_run(description).size_pt = 11;
  doc.add_paragraph().keep_with_next = true;
}

// Lines the description takes on the page, by its characters (not bytes) per line break.
std::int64_t description_lines(const std::string& description) {
  std::int64_t lines = 0;
  std::size_t in_line = 0;
  auto end_line = [&] { lines += std::max<std::int64_t>(1, (in_line + kCharactersPerLine - 1) / kCharactersPerLine); };
  for (unsigned char c : description) {
    if (c == '\n') {
      end_line();
      in_line = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++in_line;
    }
  }
  end_line();
  return lines;
}

// The tallest a picture may be so that it shares its page with everything that stands with it;
// never less than a quarter page, below which a word processor had better move them on.
std::int64_t picture_height_limit(const docx::Document& doc, const std::string& description, bool first) {
  const std::int64_t page = docx::writable_height_emu(doc.section);
  std::int64_t room = kReportRoomBesidePicture + (first ? kRoomForTitleBlock : 0);
  if (!description.empty())
    room += kRoomForDescription + kRoomPerDescriptionLine * description_lines(description);
  return std::max(page - room, page / 4);
}

void add_picture(docx::Document& doc, const ScreenshotRecord& record, std::int64_t max_height,
                 ExportPictures& pictures) {
  fs::path picture = path_from_utf8(record.path);
  std::error_code ec;
  if (!fs::exists(picture, ec)) {
    add_error_line(doc, "[Image not found: " + record.path + "]");
    return;
  }
  try {
    // A tall picture is scaled down to fit one page with its heading, description and
    // caption; taller, it would be cut and its caption pushed onto a page of its own.
    doc.add_picture(pictures.picture(picture), kReportPictureWidth, max_height);
    grey_note(doc.add_paragraph(), "File: " + utf8_of(picture.filename()));
  } catch (const std::exception& e) {
    add_error_line(doc, std::string("[Error loading image: ") + e.what() + "]");
  }
}

void add_section(docx::Document& doc, const ScreenshotRecord& record, size_t idx, size_t n,
                 ExportPictures& pictures) {
  doc.add_heading("Screenshot " + std::to_string(idx), 2).runs.front().colour = kHeadingRed;
  std::string description = trim(record.text);
  if (!description.empty()) add_description(doc, description, record.edited);
  add_picture(doc, record, picture_height_limit(doc, description, idx == 1), pictures);
  if (idx < n) doc.add_page_break();
}

}  // namespace

std::string report_file_name(const std::optional<std::string>& export_name, const std::string& timestamp) {
  if (!export_name || export_name->empty()) return "Clickory_Report_" + timestamp + ".docx";
  if (export_name->ends_with(".docx")) return *export_name;
  return *export_name + ".docx";
}

std::string export_with_descriptions(const std::vector<ScreenshotRecord>& screenshots_data,
                                     const std::string& capture_dir,
                                     const std::optional<std::string>& export_name,
                                     bool cover_sensitive_text) {
  WallTime now = clock()->now();
  std::vector<fs::path> files;
  if (cover_sensitive_text)
    for (const ScreenshotRecord& record : screenshots_data)
      files.push_back(path_from_utf8(record.path));
  ExportPictures pictures(files, cover_sensitive_text);
  fs::path folder = path_from_utf8(capture_dir);
  fs::path output = folder / path_from_utf8(report_file_name(export_name, export_timestamp(now)));
  create_folder_for(folder, output);

  docx::Document doc;
  doc.section.margin_left = doc.section.margin_right = docx::kTwipsPerInch;
  doc.section.margin_top = doc.section.margin_bottom = docx::kTwipsPerInch;
  add_header(doc, screenshots_data, now);
  for (size_t i = 0; i < screenshots_data.size(); ++i) {
    add_section(doc, screenshots_data[i], i + 1, screenshots_data.size(), pictures);
    report_progress(i + 1, screenshots_data.size(), utf8_of(path_from_utf8(screenshots_data[i].path).filename()));
  }
  doc.add_paragraph();
  grey_note(doc.add_paragraph(), "Generated with Clickory - Every Step on Record");
  docx::save_docx(doc, output);
  return utf8_of(output);
}

}  // namespace clickory::util
