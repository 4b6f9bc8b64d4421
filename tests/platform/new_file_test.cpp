// Files that appear only when complete: what a failed save says, names of the longest legal
// length, writers killed half-way, and temporaries of writers that are gone.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/temporary_file.h"
#include "platform/new_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace clickory::platform {
namespace {

namespace fs = std::filesystem;
using clickory::testing::TempDir;

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void save(const fs::path& path, const std::string& content) {
  NewFile file(path);
  file.write(content.data(), content.size());
  file.commit();
}

TEST(NewFile, AppearsWholeAndReplacesTheEarlierFileInOneStep) {
  TempDir dir;
  save(dir / "a.txt", "first");
  {
    NewFile file(dir / "a.txt");
    file.write("second", 6);
    EXPECT_EQ(read_all(dir / "a.txt"), "first");  // unchanged until committed
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"a.txt"});
    file.commit();
  }
  EXPECT_EQ(read_all(dir / "a.txt"), "second");
  { NewFile abandoned(dir / "a.txt"); abandoned.write("third", 5); }
  EXPECT_EQ(read_all(dir / "a.txt"), "second");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"a.txt"});
}

// Without root's right to link any open file, the link goes through /proc.
TEST(NewFile, PlainUserReplacesItsFileToo) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  int code = testing::run_in_child([&] {
    if (!testing::drop_root()) return 3;
    save(dir / "a.txt", "first");
    save(dir / "a.txt", "second");
    return read_all(dir / "a.txt") == "second" ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"a.txt"});
}

// The temporary name is never longer than the final one can be.
TEST(NewFile, NameOfTheLongestLegalLength) {
  TempDir dir;
  std::string name = std::string(250, 'r') + ".docx";
  save(dir / name, "report");
  EXPECT_EQ(read_all(dir / name), "report");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{name});
}

struct FailureCase {
  const char* name;
  std::function<fs::path(const fs::path&)> prepare;  // gives the final path
  std::function<void()> in_child;                     // limits taken before saving
  const char* words;                                  // after "Cannot save {path}: "
};

// Each failure names the final file and says what is wrong; nothing is left behind.
TEST(NewFile, FailuresSayWhatIsWrongWithTheFinalPath) {
  const FailureCase cases[] = {
      {"missing folder", [](const fs::path& d) { return d / "gone" / "r.docx"; }, [] {},
       "the folder {dir}/gone does not exist."},
      {"folder is a file",
       [](const fs::path& d) {
         std::ofstream(d / "file") << "x";
         return d / "file" / "r.docx";
       },
       [] {}, "the folder {dir}/file is not a folder."},
      {"folder of that name",
       [](const fs::path& d) {
         fs::create_directories(d / "r.docx" / "inside");
         return d / "r.docx";
       },
       [] {}, "a folder of that name is in the way."},
      {"read-only folder",
       [](const fs::path& d) {
         fs::create_directories(d / "ro");
         fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
         return d / "ro" / "r.docx";
       },
       [] { ASSERT_TRUE(testing::drop_root()); }, "you have no permission to write in the folder {dir}/ro."},
      {"full disk", [](const fs::path& d) { return d / "r.docx"; }, [] { testing::limit_file_size(1000); },
       "the disk is full."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);  // reachable once root is given up
    fs::path target = c.prepare(dir.path());
    std::string expected = "Cannot save " + target.string() + ": " + c.words;
    if (auto at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, dir.path().string());
    auto before = listing(dir.path());
    int code = testing::run_in_child([&] {
      c.in_child();
      try {
        save(target, std::string(5000, 'x'));
      } catch (const SaveError& e) {
        return std::string(e.what()) == expected ? 0 : (std::fprintf(stderr, "%s\n", e.what()), 2);
      }
      return 1;
    });
    EXPECT_EQ(code, 0) << c.name << ": expected " << expected;
    EXPECT_EQ(listing(dir.path()), before) << c.name;
  }
}

// A writer killed half-way leaves nothing in the folder, with kill -9 as with SIGTERM.
TEST(NewFile, KilledWriterLeavesNothing) {
  for (int sig : {SIGKILL, SIGTERM}) {
    TempDir dir;
    save(dir / "earlier.txt", "kept");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      NewFile file(dir / "earlier.txt");
      file.write(std::string(1 << 20, 'y').data(), 1 << 20);
      NamedTemporary named(dir / "video.mp4", ".mp4");  // as the MP4 writer's file
      (void)!write(ready[1], "x", 1);
      pause();
      _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, sig);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    auto left = listing(dir.path());
    // The unnamed file is gone with its writer; a named one goes with the next write here.
    EXPECT_LE(left.size(), 2u) << sig;
    save(dir / "next.txt", "n");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"earlier.txt", "next.txt"})) << sig;
    EXPECT_EQ(read_all(dir / "earlier.txt"), "kept");
  }
}

// Temporaries of a writer that still runs are left alone.
TEST(NewFile, TemporariesOfALiveWriterStay) {
  TempDir dir;
  NamedTemporary mine(dir / "video.mp4", ".mp4");
  std::string parents = temporary_file_name(static_cast<std::uint32_t>(getppid()), 1);
  std::ofstream(dir / parents) << "in use";
  int code = testing::run_in_child([&] {
    save(dir / "x.txt", "x");
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(mine.path()));
  EXPECT_TRUE(fs::exists(dir / parents));
}

TEST(TemporaryName, FixedLengthAndItsWriter) {
  EXPECT_EQ(temporary_file_name(0x1234, 7), ".~ck00001234000007.part");
  EXPECT_EQ(temporary_file_name(0xFFFFFFFF, 0x12345678, ".mp4"), ".~ckffffffff345678.mp4");
  EXPECT_EQ(temporary_file_writer(".~ck00001234000007.part"), 0x1234u);
  for (const char* other : {"screenshot_1.png", ".~ck0000123400000.part", ".~ck00001234000007", ".~ckzz001234000007.x"})
    EXPECT_FALSE(temporary_file_writer(other)) << other;
}

}  // namespace
}  // namespace clickory::platform
