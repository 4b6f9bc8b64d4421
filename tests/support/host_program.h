#pragma once
// Programs of the machine the tests run on (Linux): the independent readers (python-docx,
// Pillow, ffprobe) that check what the code under test wrote. The Windows build of a suite
// runs under Wine on that same machine and reaches them through Wine.

#include <filesystem>
#include <string>
#include <vector>

namespace clickory::testing {

// Runs `argv` (looked up on the host's PATH) without a shell and returns its standard
// output; its exit status goes to `status` (-1 when it did not end normally).
std::string run_host_program(const std::vector<std::string>& argv, int* status = nullptr);

// `path` as the host's programs name it (under Wine: "Z:\tmp\x" is "/tmp/x").
std::string host_path(const std::filesystem::path& path);

// Whether the suite runs under Wine rather than on the system it was built for, for the few
// expectations where Wine is known to differ from Windows.
bool under_wine();

}  // namespace clickory::testing
