#include "modes/recording_line.h"

namespace clickory::modes {
namespace {

constexpr const char* DOT = " \xC2\xB7 ";  // a middle dot between blanks

std::string count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string desktop_part(const RecordingState& s) {
  return "Recording '" + s.desktop_title + "'" + DOT + count(s.desktop_shots, "shot", "shots");
}

std::string web_part(const RecordingState& s) {
  if (!s.web_driver_seen && s.web_shots == 0) return "Web mode: waiting for a WebDriver session";
  return "Web mode: " +
         count(static_cast<std::uint64_t>(s.web_windows), "browser window", "browser windows") +
         DOT + count(s.web_shots, "shot", "shots");
}

}  // namespace

std::string recording_line(const RecordingState& state) {
  std::string line;
  if (state.desktop) line = desktop_part(state);
  if (state.web) line += (line.empty() ? "" : "\n") + web_part(state);
  return line;
}

std::string recording_title(const std::string& title, bool recording) {
  // After "Clickory - ", so the title still begins with the product's name and the task
  // bar, which cuts long titles at the end, keeps the mark.
  const std::string product = "Clickory - ";
  if (!recording) return title;
  if (title.starts_with(product))
    return product + "\xE2\x97\x8F Recording - " + title.substr(product.size());
  return "\xE2\x97\x8F Recording - " + title;
}

}  // namespace clickory::modes
