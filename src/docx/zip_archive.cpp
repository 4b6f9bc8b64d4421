#include "docx/zip_archive.h"

#include <zip.h>

#include "docx/document.h"

namespace clickory::docx {
namespace {

DocxError archive_failure(zip_t* archive, const std::string& what) {
  return DocxError(what + ": " + zip_strerror(archive));
}

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive_) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    DocxError failure("cannot create '" + path.string() + "': " + zip_error_strerror(&error));
    zip_error_fini(&error);
    throw failure;
  }
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

long ZipArchive::add(const std::string& name, std::string_view content) {
  zip_source_t* source = zip_source_buffer(archive_, content.data(), content.size(), 0);
  if (!source) throw archive_failure(archive_, "cannot add " + name);
  zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    throw archive_failure(archive_, "cannot add " + name);
  }
  return static_cast<long>(index);
}

void ZipArchive::add_deflated(const std::string& name, std::string content) {
  owned_.push_back(std::move(content));
  long index = add(name, owned_.back());
  if (zip_set_file_compression(archive_, index, ZIP_CM_DEFLATE, 6) != 0)
    throw archive_failure(archive_, "cannot compress " + name);
}

void ZipArchive::add_stored(const std::string& name, std::string_view content) {
  long index = add(name, content);
  if (zip_set_file_compression(archive_, index, ZIP_CM_STORE, 0) != 0)
    throw archive_failure(archive_, "cannot store " + name);
}

void ZipArchive::close() {
  if (zip_close(archive_) != 0) throw archive_failure(archive_, "cannot write the document");
  archive_ = nullptr;
}

}  // namespace clickory::docx
