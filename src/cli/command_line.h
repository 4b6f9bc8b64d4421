#pragma once
// The command line of clickory: its subcommands, their options, and the parse.

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

namespace clickory::cli {

// Exit statuses of the command line.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;  // 128 + SIGINT, as shells report Ctrl+C
inline constexpr int EXIT_TERMINATED = 143;   // 128 + SIGTERM

struct SummaryOptions {
  std::string dir;
  std::optional<std::string> output;
  bool ai = false;
  std::string model = "qwen2-vl";
  std::optional<int> limit;
  std::string context;
  bool redact = false;
};

struct ReportOptions {
  std::string dir;
  std::optional<std::string> output;
  bool redact = false;
};

struct AnimationOptions {
  std::string dir;
  std::string format = "gif";
  double duration = 2.0;
  std::optional<std::string> output;
  bool redact = false;
};

struct AnalysisOptions {
  std::string dir;
  std::optional<std::string> output;
  std::optional<int> limit;
  std::string model = "llava:13b";
  bool redact = false;
};

struct RecordWebOptions {
  std::optional<std::string> dir;
  bool until_driver_exits = false;
  bool captions = true;
};

struct RecordDesktopOptions {
  std::string window;
  std::optional<std::string> dir;
  std::string mode = "focused";
  bool marker = true;
  bool captions = true;
};

struct RedactOptions {
  std::string dir;
  bool list = false;
  std::optional<std::string> output;
};

using Command = std::variant<SummaryOptions, ReportOptions, AnimationOptions, AnalysisOptions,
                             RecordWebOptions, RecordDesktopOptions, RedactOptions>;

// What the parse gave: a command to run, or nothing and the exit status (help and the
// version were printed on `out`, a usage error on `err`).
struct Parsed {
  std::optional<Command> command;
  int exit_status = EXIT_OK;
};

Parsed parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace clickory::cli
