#pragma once
// A failure to start a front end, with the trace printed before falling back.

#include <stdexcept>
#include <string>
#include <vector>

namespace clickory::launcher {

class LaunchFailure : public std::runtime_error {
 public:
  LaunchFailure(const std::string& what, std::string kind, std::vector<std::string> frames)
      : std::runtime_error(what), kind_(std::move(kind)), frames_(std::move(frames)) {}
  // The failure's kind, as the trace's last line names it.
  const std::string& kind() const { return kind_; }
  // Outermost first.
  const std::vector<std::string>& frames() const { return frames_; }

 private:
  std::string kind_;
  std::vector<std::string> frames_;
};

// The modern front end's library, or a library it needs, cannot be loaded.
class ModernLoadError : public LaunchFailure {
 public:
  using LaunchFailure::LaunchFailure;
};

// The library loaded, but creating the application or the main window failed.
class ModernStartError : public LaunchFailure {
 public:
  using LaunchFailure::LaunchFailure;
};

// Prints "Traceback (most recent call last):", the frames and "{kind}: {what}".
void print_trace(const LaunchFailure& failure);

}  // namespace clickory::launcher
