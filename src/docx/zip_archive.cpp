#include "docx/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>

#include "docx/document.h"
#include "docx/picture_file.h"
#include "platform/file_reader.h"
#include "platform/new_file.h"

namespace clickory::docx {
namespace {

DocxError archive_failure(zip_t* archive, const std::string& what) {
  return DocxError(what + ": " + zip_strerror(archive));
}

}  // namespace

// libzip writes through this source into the file-to-be; a failure of the disk is kept
// so that it reaches the caller in its own words rather than as libzip's "write error".
// libzip hands over a few kilobytes at a time and asks for the position after each; they
// are gathered here and reach the file in large writes, and the position is kept here too.
struct ZipArchive::Sink {
  static constexpr std::size_t kGathered = 256 * 1024;

  explicit Sink(const std::filesystem::path& path) : file(path) {
    zip_error_init(&error);
    pending.reserve(kGathered);
  }
  ~Sink() { zip_error_fini(&error); }

  zip_int64_t fail(const SaveError& e) {
    failure = std::make_unique<SaveError>(e);
    zip_error_set(&error, ZIP_ER_WRITE, e.code().value());
    return -1;
  }

  void flush() {
    if (pending.empty()) return;
    file.write(pending.data(), pending.size());
    written += static_cast<zip_int64_t>(pending.size());
    pending.clear();
  }

  void write(const char* data, std::size_t length) {
    if (pending.size() + length > kGathered) flush();
    if (length >= kGathered) {
      file.write(data, length);
      written += static_cast<zip_int64_t>(length);
    } else {
      pending.append(data, length);
    }
    size = std::max(size, position());
  }

  zip_int64_t position() const { return written + static_cast<zip_int64_t>(pending.size()); }

  void seek(zip_int64_t to) {
    flush();
    file.seek(to);
    written = to;
  }

  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    try {
      switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
          return zip_source_make_command_bitmap(
              ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
              ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
              ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT:  // a new archive: there is nothing to read
          zip_error_set(&error, ZIP_ER_READ, ENOENT);
          return -1;
        case ZIP_SOURCE_ERROR:
          return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
          pending.clear();
          seek(0);
          return 0;
        case ZIP_SOURCE_WRITE:
          write(static_cast<const char*>(data), static_cast<std::size_t>(length));
          return static_cast<zip_int64_t>(length);
        case ZIP_SOURCE_SEEK_WRITE: {
          zip_int64_t to = zip_source_seek_compute_offset(position(), size, data, length, &error);
          if (to < 0) return -1;
          seek(to);
          return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
          return position();
        case ZIP_SOURCE_COMMIT_WRITE:  // the owner puts the file in place
          flush();
          return 0;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
          zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
          return -1;
        default:  // close, rollback, remove, free
          return 0;
      }
    } catch (const SaveError& e) {
      return fail(e);
    }
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<Sink*>(self)->command(data, length, cmd);
  }

  platform::NewFile file;
  std::string pending;     // written by libzip, not yet by the file
  zip_int64_t written = 0;  // the file's position: where `pending` goes
  zip_int64_t size = 0;
  zip_error_t error;
  std::unique_ptr<SaveError> failure;
};

// A stored file read again while the archive is written, whole, into a buffer that all of
// them share (libzip opens one at a time), and handed to libzip from there. Its bytes must
// be those checked when it was added: a file cut short or changed since makes the save fail
// rather than put bytes nobody checked into the document.
struct ZipArchive::FileSource {
  FileSource(std::filesystem::path file, std::uint64_t file_size, std::uint32_t file_crc, std::string& shared)
      : path(std::move(file)), size(file_size), crc(file_crc), mtime(std::time(nullptr)), buffer(shared) {
    zip_error_init(&error);
  }
  ~FileSource() { zip_error_fini(&error); }

  zip_int64_t refuse(const std::string& why) {
    std::string message = path.string();  // built on the name: GCC 12 warns wrongly at "'" + name
    message.insert(0, 1, '\'');
    message += "' " + why;
    failure = std::make_unique<DocxError>(message);
    zip_error_set(&error, ZIP_ER_READ, 0);
    return -1;
  }

  zip_int64_t open() {
    try {
      platform::FileReader in(path);
      if (in.size() != size) return refuse("changed while the document was being written");
      buffer.resize(static_cast<std::size_t>(size));
      buffer.resize(in.read_at(0, buffer.data(), buffer.size()));
    } catch (const platform::FileReadError& e) {
      using Kind = platform::FileReadError::Kind;
      if (e.kind() == Kind::not_a_plain_file) return refuse("changed while the document was being written");
      if (e.kind() == Kind::cannot_open) return refuse("cannot be opened again to be written: " + e.cause());
      return refuse(e.what());
    }
    if (buffer.size() != size || file_crc_of(buffer) != crc) return refuse("changed while the document was being written");
    done = 0;
    return 0;
  }

  zip_int64_t read(void* data, zip_uint64_t length) {
    const std::uint64_t part = std::min<std::uint64_t>(length, size - done);
    std::memcpy(data, buffer.data() + done, static_cast<std::size_t>(part));
    done += part;
    return static_cast<zip_int64_t>(part);
  }

  // The same answer as libzip's own sources of bytes in memory give.
  zip_int64_t stat(void* data) const {
    auto* st = static_cast<zip_stat_t*>(data);
    zip_stat_init(st);
    st->mtime = mtime;
    st->size = size;
    st->comp_size = size;
    st->comp_method = ZIP_CM_STORE;
    st->encryption_method = ZIP_EM_NONE;
    st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    return sizeof(zip_stat_t);
  }

  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
      case ZIP_SOURCE_OPEN:
        return open();
      case ZIP_SOURCE_READ:
        return read(data, length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT:
        return stat(data);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_FREE:  // the archive owns it
        return 0;
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<FileSource*>(self)->command(data, length, cmd);
  }

  std::filesystem::path path;
  std::uint64_t size;
  std::uint32_t crc;
  time_t mtime;
  std::string& buffer;
  std::uint64_t done = 0;
  zip_error_t error;
  std::unique_ptr<DocxError> failure;
};

ZipArchive::ZipArchive(const std::filesystem::path& path) : sink_(std::make_unique<Sink>(path)) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Sink::callback, sink_.get(), &error);
  if (source) archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) {
    if (source) zip_source_free(source);
    DocxError failure("cannot create '" + path.string() + "': " + zip_error_strerror(&error));
    zip_error_fini(&error);
    throw failure;
  }
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

long ZipArchive::add(const std::string& name, zip_source_t* source) {
  if (!source) throw archive_failure(archive_, "cannot add " + name);
  zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    throw archive_failure(archive_, "cannot add " + name);
  }
  return static_cast<long>(index);
}

long ZipArchive::add(const std::string& name, std::string_view content) {
  return add(name, zip_source_buffer(archive_, content.data(), content.size(), 0));
}

void ZipArchive::store(long index, const std::string& name) {
  if (zip_set_file_compression(archive_, index, ZIP_CM_STORE, 0) != 0)
    throw archive_failure(archive_, "cannot store " + name);
}

void ZipArchive::add_deflated(const std::string& name, std::string content) {
  owned_.push_back(std::move(content));
  long index = add(name, owned_.back());
  if (zip_set_file_compression(archive_, index, ZIP_CM_DEFLATE, 6) != 0)
    throw archive_failure(archive_, "cannot compress " + name);
}

void ZipArchive::add_stored(const std::string& name, std::string_view content) { store(add(name, content), name); }

void ZipArchive::add_stored_file(const std::string& name, const std::filesystem::path& file, std::uint64_t size,
                                 std::uint32_t crc) {
  files_.push_back(std::make_unique<FileSource>(file, size, crc, file_buffer_));
  zip_source_t* source = zip_source_function(archive_, &FileSource::callback, files_.back().get());
  store(add(name, source), name);
}

void ZipArchive::close() {
  if (zip_close(archive_) != 0) {
    if (sink_->failure) throw SaveError(*sink_->failure);
    for (const auto& file : files_)
      if (file->failure) throw DocxError(*file->failure);
    throw archive_failure(archive_, "cannot write the document");
  }
  archive_ = nullptr;
  sink_->flush();
  sink_->file.commit();
}

}  // namespace clickory::docx
