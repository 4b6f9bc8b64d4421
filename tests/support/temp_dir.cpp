#include "support/temp_dir.h"

#include <cstdlib>
#include <random>
#include <system_error>

#include "common/utf8_path.h"

namespace clickory::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("clickory-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {

// The wide environment on Windows: the narrow one is in the legacy code page, and the
// program reads the wide one.
#ifdef _WIN32
std::wstring wide(const std::string& utf8) { return path_from_utf8(utf8).wstring(); }

std::optional<std::string> get_variable(const std::string& name) {
  const wchar_t* value = _wgetenv(wide(name).c_str());
  if (!value) return std::nullopt;
  return utf8_of(std::filesystem::path(value));
}

void set_variable(const std::string& name, const std::string* value) {
  _wputenv_s(wide(name).c_str(), value ? wide(*value).c_str() : L"");
}
#else
std::optional<std::string> get_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return value;
}

void set_variable(const std::string& name, const std::string* value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}
#endif

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  old_ = get_variable(name_);
  set_variable(name_, &value);
}

ScopedHome::ScopedHome(const std::filesystem::path& folder)
    : home_("HOME", utf8_of(folder)), profile_("USERPROFILE", utf8_of(folder)) {}

ScopedEnv::~ScopedEnv() { set_variable(name_, old_ ? &*old_ : nullptr); }

}  // namespace clickory::testing
