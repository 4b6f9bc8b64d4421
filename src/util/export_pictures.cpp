#include "util/export_pictures.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "common/cancellation.h"
#include "common/console.h"
#include "common/utf8_path.h"
#include "imaging/picture_codec.h"
#include "platform/new_file.h"
#include "util/progress.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

std::mutex& search_mutex() {
  static std::mutex m;
  return m;
}

SensitiveTextSearch& replaced_search() {
  static SensitiveTextSearch search;
  return search;
}

std::vector<redact::PictureHits> run_search(const std::vector<fs::path>& files) {
  SensitiveTextSearch search;
  {
    std::lock_guard lock(search_mutex());
    search = replaced_search();
  }
  auto on_progress = [](std::size_t done, std::size_t total) {
    report_phase_progress({done, total, {}, SENSITIVE_TEXT_PHASE});
  };
  throw_if_cancelled();
  report_phase_progress({0, files.size(), {}, SENSITIVE_TEXT_PHASE});
  if (search) return search(files, on_progress);
  return redact::find_in_pictures(files, on_progress);
}

void write_covered(const fs::path& file, const std::vector<redact::Hit>& hits,
                   const fs::path& copy) {
  RgbImage pixels = imaging::read_rgb(file);
  redact::cover_hits(pixels, hits);
  std::string png = imaging::encode_png(pixels);
  platform::NewFile out(copy);
  out.write(png.data(), png.size());
  out.commit();
}

}  // namespace

void set_sensitive_text_search(SensitiveTextSearch search) {
  std::lock_guard lock(search_mutex());
  replaced_search() = std::move(search);
}

ExportPictures::ExportPictures(const std::vector<fs::path>& files, bool cover) : cover_(cover) {
  if (!cover_) return;
  std::vector<redact::PictureHits> results;
  try {
    results = run_search(files);
  } catch (const redact::FinderError& e) {
    std::string reason = e.what();
    if (!reason.empty() && reason.back() != '.') reason += '.';
    throw CoveringUnavailable("Sensitive text cannot be covered: " + reason +
                              " Nothing was written.");
  }
  for (redact::PictureHits& result : results) {
    Found& found = found_[result.file];
    found.hits = std::move(result.hits);
    if (result.skipped) {
      found.skipped = result.skipped->empty() ? "it could not be read" : *result.skipped;
      console::line("[WARN] Not searched for sensitive text, so left out of the export: " +
                    utf8_of(result.file) + " (" + found.skipped + ")");
    }
  }
  try {
    make_copies();
  } catch (...) {
    // Cancelled: no destructor runs for a half-made object, so its copies go here.
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    throw;
  }
}

// Every covered copy at once, on every core: decoding and encoding them one after the other
// would add a good part of the search's own time again.
void ExportPictures::make_copies() {
  std::vector<std::pair<const fs::path*, Found*>> todo;
  for (auto& [file, found] : found_)
    if (found.skipped.empty() && !found.hits.empty()) todo.push_back({&file, &found});
  if (todo.empty()) return;
  const fs::path folder = copy_folder();
  // Numbered, not named after the shot: two shots of one name from different folders may
  // share an export.
  for (std::size_t i = 0; i < todo.size(); ++i)
    todo[i].second->copy = folder / ("covered-" + std::to_string(i + 1) + ".png");
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < todo.size() && !cancellation_requested(); i = next++) {
      Found& found = *todo[i].second;
      try {
        write_covered(*todo[i].first, found.hits, found.copy);
      } catch (const std::exception& e) {
        found.copy_failure = e.what();
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), todo.size());
  try {
    while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those there are share the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  throw_if_cancelled();
}

ExportPictures::~ExportPictures() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// A folder of our own in the system's temporary folder, readable by the user alone.
fs::path ExportPictures::copy_folder() {
  if (!folder_.empty()) return folder_;
  std::random_device random;
  std::uniform_int_distribution<unsigned long long> digits;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "clickory-covered-%016llx", digits(random));
    fs::path folder = base / name;
    std::error_code ec;
    if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return folder_ = folder;
    }
    if (ec && attempt >= 2)
      throw std::runtime_error("cannot make a folder for the covered pictures in " + utf8_of(base) +
                               ": " + ec.message());
    if (attempt >= 100) throw std::runtime_error("cannot make a folder for the covered pictures");
  }
}

fs::path ExportPictures::picture(const fs::path& file) {
  if (!cover_) return file;
  auto it = found_.find(file);
  if (it == found_.end()) throw PictureLeftOut("left out: it was not searched for sensitive text");
  const Found& found = it->second;
  if (!found.skipped.empty())
    throw PictureLeftOut("left out: it could not be searched for sensitive text (" + found.skipped +
                         ")");
  if (found.hits.empty()) return file;
  if (!found.copy_failure.empty())
    throw PictureLeftOut("left out: its covered copy could not be made (" + found.copy_failure +
                         ")");
  return found.copy;
}

}  // namespace clickory::util
