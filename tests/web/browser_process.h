#pragma once
// Browser and driver processes for desktop tests and benchmarks: each runs in a process
// group of its own, dies with the test program and is ended, group and all, when dropped.
// Everything stays on the loopback interface.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace clickory::testing {

class ChildGroup {
 public:
  explicit ChildGroup(const std::vector<std::string>& args);
  ~ChildGroup();
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;
  pid_t pid() const { return pid_; }
  // Kills the whole group and waits for the leader.
  void kill_all();

 private:
  pid_t pid_ = -1;
};

// Flags that keep a Chromium quiet, private and off the network.
std::vector<std::string> quiet_chromium_flags(const std::filesystem::path& user_data_dir);

// Debian's Chromium and its driver.
inline const char* CHROMIUM = "/usr/bin/chromium";
inline const char* CHROMEDRIVER = "/usr/bin/chromedriver";

// A free TCP port on 127.0.0.1.
int free_loopback_port();

// A data: URL holding the HTML text.
std::string data_url(const std::string& html);

}  // namespace clickory::testing
