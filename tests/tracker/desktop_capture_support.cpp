#include "desktop_capture_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "support/x11_test_window.h"

namespace clickory::testing {

namespace {

const char* PROBE_SCRIPT =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.load()\n"
    "print(im.width, im.height, im.mode)\n"
    "rgb = im.convert('RGB')\n"
    "for i in range(2, len(sys.argv), 2):\n"
    "    print(*rgb.getpixel((int(sys.argv[i]), int(sys.argv[i + 1]))))\n";

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

PngProbe probe_png(const std::filesystem::path& png, const std::vector<std::pair<int, int>>& points) {
  std::string command = "/usr/bin/python3 -c " + shell_quote(PROBE_SCRIPT) + " " + shell_quote(png.string());
  for (auto [x, y] : points) command += " " + std::to_string(x) + " " + std::to_string(y);
  PngProbe probe;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run python3";
    return probe;
  }
  std::string output;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << "Pillow could not read " << png << ": " << output;
  std::istringstream in(output);
  in >> probe.width >> probe.height >> probe.mode;
  Pixel p;
  while (in >> p.r >> p.g >> p.b) probe.pixels.push_back(p);
  return probe;
}

bool wait_until_hook_listens(const ConsoleCapture& console, const std::string& key) {
  // A typed letter shows as "*". Only a line printed after this call counts: an earlier
  // hook's line must not pass for the new one's.
  const std::string typed = "[KEYBOARD] Key pressed: *";
  const std::size_t before = console.lines_starting(typed).size();
  for (int attempt = 0; attempt < 50; ++attempt) {
    press_key(key);
    auto more = [&](const std::vector<std::string>& all) {
      return static_cast<std::size_t>(std::count(all.begin(), all.end(), typed)) > before;
    };
    if (console.wait_until(more, std::chrono::milliseconds(200)))
      return true;
  }
  return false;
}

std::vector<std::filesystem::path> saved_paths(const ConsoleCapture& console) {
  const std::string prefix = "[SCREENSHOT] Saved: ";
  std::vector<std::filesystem::path> out;
  for (auto& line : console.lines_starting(prefix)) out.emplace_back(line.substr(prefix.size()));
  return out;
}

}  // namespace clickory::testing
