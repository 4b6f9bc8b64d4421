#include "docx/docx_writer.h"

#include <atomic>
#include <set>

#include "common/clock.h"
#include "docx/package_parts.h"
#include "docx/zip_archive.h"

namespace clickory::docx {
namespace {


std::string utc_now_w3c() {
  std::time_t secs = std::chrono::system_clock::to_time_t(clock()->now());
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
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
  for (int i = 0; i < static_cast<int>(document.pictures.size()); ++i)
    zip.add_stored(media_part_name(document, i), document.pictures[i].bytes);
}

}  // namespace

void save_docx(const Document& document, const std::filesystem::path& path) {
  ZipArchive zip(path);
  fill_package(zip, document);
  zip.close();
}

}  // namespace clickory::docx
