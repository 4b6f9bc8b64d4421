#pragma once
// The clickory program run with a command line, its standard output and error kept apart.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace clickory::testing {

class CliProcess {
 public:
  // Starts clickory with `args` in `working_dir`, the environment changed by `env` (an
  // empty value removes the variable).
  CliProcess(const std::vector<std::string>& args, const std::filesystem::path& working_dir,
             const std::map<std::string, std::string>& env);
  ~CliProcess();  // kills the program if it still runs
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void send_signal(int signal);
  // The exit status, or nothing on time-out or death by a signal.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  std::string out() const;
  std::string err() const;
  std::vector<std::string> out_lines() const;
  // Waits until standard output holds a line starting with `prefix`.
  bool wait_for_line(const std::string& prefix,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path out_, err_;
};

struct CliResult {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Runs clickory to its end.
CliResult run_clickory(const std::vector<std::string>& args,
                       const std::filesystem::path& working_dir,
                       const std::map<std::string, std::string>& env);

// The lines of standard output that start with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix);

}  // namespace clickory::testing
