#include "docx/docx_writer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>

#include "common/clock.h"
#include "docx/package_parts.h"
#include "docx/zip_archive.h"

namespace clickory::docx {
namespace {


std::string utc_now_w3c() {
  using namespace std::chrono;
  auto now = floor<seconds>(clock()->now());
  auto day = floor<days>(now);
  year_month_day date{day};
  hh_mm_ss time{now - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buf;
}

void fill_package(ZipArchive& zip, const Document& document) {
  std::set<std::string> extensions;
  for (const Picture& p : document.pictures) extensions.insert(p.extension);
  zip.add_deflated("[Content_Types].xml", content_types_xml(extensions));
  zip.add_deflated("_rels/.rels", package_relationships_xml());
  zip.add_deflated("docProps/core.xml", core_properties_xml(utc_now_w3c()));
  zip.add_deflated("docProps/app.xml", app_properties_xml());
  zip.add_deflated("word/document.xml", document_xml(document));
  zip.add_deflated("word/_rels/document.xml.rels", document_relationships_xml(document));
  zip.add_deflated("word/styles.xml", styles_xml());
  zip.add_deflated("word/settings.xml", settings_xml());
  for (int i = 0; i < static_cast<int>(document.pictures.size()); ++i) {
    const Picture& picture = document.pictures[i];
    if (picture.file.empty())
      zip.add_stored(media_part_name(document, i), picture.bytes);
    else
      zip.add_stored_file(media_part_name(document, i), picture.file, picture.file_size, picture.file_crc);
  }
}

}  // namespace

void save_docx(const Document& document, const std::filesystem::path& path) {
  ZipArchive zip(path);
  fill_package(zip, document);
  zip.close();
}

}  // namespace clickory::docx
