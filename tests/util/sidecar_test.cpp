// Sidecar descriptions: the "extracted_text" of the JSON file named like the image with
// ".json" in place of its extension; anything else gives no description, silently.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "util/export_test_support.h"
#include "util/sidecar.h"

namespace clickory::util {
namespace {

TEST(Sidecar, TextOnlyFromAnObjectWithATextMember) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {R"({"extracted_text": "Log in as admin", "other": 1})", "Log in as admin"},
      {R"({"extracted_text": "Z\u00fcrich\n\ttab \ud83d\ude00"})", "Z\u00fcrich\n\ttab \U0001F600"},
      {R"({"extracted_text": ""})", ""},
      {R"({"extracted_text": ["a"]})", ""},
      {R"({"extracted_text": null})", ""},
      {R"({"other": "a"})", ""},
      {R"(["extracted_text"])", ""},
      {R"("extracted_text")", ""},
      {R"({"extracted_text": "cut)", ""},
      {"{\"extracted_text\": \"\xc3\x28\"}", ""},  // no UTF-8
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_sidecar_text(c.json), c.text) << c.json;
}

TEST(Sidecar, FileBesideTheImageWithTheExtensionReplaced) {
  testing::TempDir dir;
  EXPECT_EQ(sidecar_path(dir / "shot.png"), dir / "shot.json");
  testing::write_bytes(dir / "shot.json", R"({"extracted_text": "from the sidecar"})");
  testing::write_bytes(dir / "other.png.json", R"({"extracted_text": "extended, not replaced"})");
  std::filesystem::create_directory(dir / "folder.json");
  EXPECT_EQ(read_sidecar_text(dir / "shot.png"), "from the sidecar");
  EXPECT_EQ(read_sidecar_text(dir / "other.png"), "");
  EXPECT_EQ(read_sidecar_text(dir / "missing.png"), "");
  EXPECT_EQ(read_sidecar_text(dir / "folder.png"), "");
}

}  // namespace
}  // namespace clickory::util
