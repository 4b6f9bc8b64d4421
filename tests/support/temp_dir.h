#pragma once
// A temporary folder removed with everything in it when the test ends, and scopes that set
// environment variables (UTF-8 values) and point the home folder elsewhere, so no test
// touches the user's real files.

#include <filesystem>
#include <optional>
#include <string>

namespace clickory::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points every variable the system reads for the user's home folder (HOME; on Windows
// USERPROFILE first) at `folder`; an empty folder leaves the user without a home folder.
class ScopedHome {
 public:
  explicit ScopedHome(const std::filesystem::path& folder);

 private:
  ScopedEnv home_, profile_;
};

}  // namespace clickory::testing
