#include "cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/eventually.h"

namespace clickory::testing {

namespace fs = std::filesystem;

namespace {

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int output_file(const fs::path& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const fs::path& working_dir,
                       const std::map<std::string, std::string>& env) {
  static int runs = 0;
  std::string tag = std::to_string(getpid()) + "-" + std::to_string(++runs);
  out_ = fs::temp_directory_path() / ("clickory-cli-" + tag + ".out");
  err_ = fs::temp_directory_path() / ("clickory-cli-" + tag + ".err");
  std::vector<std::string> argv = {CLICKORY_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    for (const auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    int out = output_file(out_), err = output_file(err_);
    if (out < 0 || err < 0 || chdir(working_dir.c_str()) != 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    execv(raw[0], raw.data());
    _exit(127);
  }
}

CliProcess::~CliProcess() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove(out_, ignored);
  fs::remove(err_, ignored);
}

void CliProcess::send_signal(int signal) { kill(pid_, signal); }

std::optional<int> CliProcess::wait_exit(std::chrono::milliseconds timeout) {
  int status = 0;
  bool done = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!done) return std::nullopt;
  reaped_ = true;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::string CliProcess::out() const { return file_text(out_); }
std::string CliProcess::err() const { return file_text(err_); }

std::vector<std::string> CliProcess::out_lines() const {
  std::istringstream in(out());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool CliProcess::wait_for_line(const std::string& prefix, std::chrono::milliseconds timeout) const {
  return eventually([&] { return !lines_starting(out(), prefix).empty(); }, timeout);
}

CliResult run_clickory(const std::vector<std::string>& args, const fs::path& working_dir,
                       const std::map<std::string, std::string>& env) {
  CliProcess program(args, working_dir, env);
  auto status = program.wait_exit();
  return {status, program.out(), program.err()};
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace clickory::testing
