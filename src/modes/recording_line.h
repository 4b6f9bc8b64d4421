#pragma once
// The line with which both main windows show what is being recorded, and the mark their
// title carries meanwhile (so that it shows in the task bar).

#include <cstdint>
#include <optional>
#include <string>

namespace clickory::modes {

// What runs, in plain numbers; both front ends fill it from the modes' status.
struct RecordingState {
  bool desktop = false;
  std::string desktop_title;
  std::uint64_t desktop_shots = 0;
  bool web = false;
  bool web_driver_seen = false;
  int web_windows = 0;
  std::uint64_t web_shots = 0;

  bool recording() const { return desktop || web; }
  bool operator==(const RecordingState&) const = default;
};

// "Recording 'Untitled - Notepad' · 12 shots", "Web mode: 2 browser windows · 30 shots",
// both on a line each when both modes run; empty when nothing runs.
std::string recording_line(const RecordingState& state);

// The window title with the recording mark while something is recorded.
std::string recording_title(const std::string& title, bool recording);

}  // namespace clickory::modes
