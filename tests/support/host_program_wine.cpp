#include "support/host_program.h"

#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace clickory::testing {
namespace {

std::wstring widen(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// One argument for the Windows command line, which Wine splits back into the Unix argv.
std::string command_line_argument(const std::string& arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string host_path(const std::filesystem::path& path) {
  std::string text = std::filesystem::absolute(path).generic_string();
  if (text.size() < 2 || text[1] != ':') return text;
  char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (drive == 'z') return text.substr(2);
  // Other drives are folders of the Wine prefix.
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix) throw std::runtime_error("WINEPREFIX is not set: cannot name " + text + " for the host");
  return std::string(prefix) + "/dosdevices/" + drive + ":" + text.substr(2);
}

// Wine's ntdll has an export of its own that Windows lacks.
bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine starts a Unix program but gives no handle to wait on or read from, so the program
// runs under a shell that leaves its output and then its exit status in files, the status
// file renamed into place last.
std::string run_host_program(const std::vector<std::string>& argv, int* status) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("clickory-host-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  std::string out = host_path(folder / "out"), done = host_path(folder / "status");
  std::string script = "\"$@\" >'" + out + "' 2>/dev/null; echo $? >'" + done + ".part'; mv '" +
                       done + ".part' '" + done + "'";
  std::string command = command_line_argument("/bin/sh") + " -c " + command_line_argument(script) + " sh";
  for (const auto& a : argv) command += " " + command_line_argument(a);
  std::wstring line = widen(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start the host program " + argv.at(0));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!std::filesystem::exists(folder / "status")) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the host program " + argv.at(0) + " did not finish");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status) *status = std::atoi(read_file(folder / "status").c_str());
  std::string output = read_file(folder / "out");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return output;
}

}  // namespace clickory::testing
