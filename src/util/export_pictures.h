#pragma once
// The pictures as an export writes them: the shots themselves or, when the user asked for
// sensitive text to be covered, copies in which every hit is covered. The shots and their
// sidecars on disk are never changed; the copies live in a private temporary folder for as
// long as the export needs them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "redact/sensitive_text.h"

namespace clickory::util {

// The search run over an export's pictures: every file's hits or why it was skipped, in the
// order given. By default the OCR search on every core.
using SensitiveTextSearch = std::function<std::vector<redact::PictureHits>(
    const std::vector<std::filesystem::path>& files,
    const std::function<void(std::size_t done, std::size_t total)>& on_progress)>;

// Replaces the search (tests); nullptr brings back the OCR search.
void set_sensitive_text_search(SensitiveTextSearch search);

// How the progress display names the search pass.
inline constexpr const char* SENSITIVE_TEXT_PHASE = "finding sensitive text";

// Covering was asked for but cannot be done (the OCR model does not load). Raised before the
// export has written anything; the text says so.
class CoveringUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture the search could not read (too large, unreadable): it is left out of a covering
// export rather than written unsearched. The text is the reason, for the export's error line.
class PictureLeftOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ExportPictures {
 public:
  // Every picture as it is on disk.
  ExportPictures() = default;
  // With `cover`, searches `files` first (a progress pass of its own; one console line for
  // each picture the search skipped) and raises CoveringUnavailable when it cannot run.
  ExportPictures(const std::vector<std::filesystem::path>& files, bool cover);
  ~ExportPictures();  // removes the covered copies
  ExportPictures(const ExportPictures&) = delete;
  ExportPictures& operator=(const ExportPictures&) = delete;

  bool covers() const { return cover_; }

  // The file the export writes for `file`: `file` itself when there is nothing to cover in it,
  // otherwise its covered copy (PNG), made with the others right after the search. Raises
  // PictureLeftOut for a picture the search skipped or was not given, or whose copy could not
  // be made.
  std::filesystem::path picture(const std::filesystem::path& file);

 private:
  struct Found {
    std::vector<redact::Hit> hits;
    std::string skipped;  // why the search did not read it; empty when it did
    std::filesystem::path copy;
    std::string copy_failure;  // why the copy could not be made
  };
  std::filesystem::path copy_folder();
  void make_copies();

  bool cover_ = false;
  std::map<std::filesystem::path, Found> found_;
  std::filesystem::path folder_;
};

}  // namespace clickory::util
