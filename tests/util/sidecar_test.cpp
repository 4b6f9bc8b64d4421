// Sidecar descriptions: the "extracted_text" of the JSON file named like the image with
// ".json" in place of its extension; anything else gives no description, silently.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "util/export_test_support.h"
#include "util/sidecar.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temporary_file.h"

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

TEST(Sidecar, UpdateKeepsOtherMembersAndDropsAnEmptiedOne) {
  struct Case {
    const char* existing;
    const char* text;
    std::optional<std::string> text_after;  // nothing: the file goes
    const char* kept_member;
  };
  const Case cases[] = {
      {"", "typed", "typed", nullptr},
      {"  \n", "typed", "typed", nullptr},
      {R"({"extracted_text": "old", "source": "ocr"})", "new", "new", "source"},
      {R"({"extracted_text": "old", "source": "ocr"})", "", "", "source"},
      {R"({"extracted_text": "old"})", "", std::nullopt, nullptr},
      {"", "", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    auto updated = updated_sidecar(c.existing, c.text);
    ASSERT_EQ(updated.has_value(), c.text_after.has_value()) << c.existing << " + " << c.text;
    if (!updated) continue;
    EXPECT_EQ(parse_sidecar_text(*updated), *c.text_after) << c.existing;
    if (c.kept_member) EXPECT_NE(updated->find(c.kept_member), std::string::npos) << *updated;
  }
  for (const char* foreign : {"[1, 2]", "\"text\"", "{cut", "not json"})
    EXPECT_THROW(updated_sidecar(foreign, "typed"), std::invalid_argument) << foreign;
}

TEST(Sidecar, EditedOnlyFromATrueOrFalseMember) {
  struct Case {
    const char* json;
    std::optional<bool> edited;  // nothing: a member of the wrong type
  };
  const Case cases[] = {
      {R"({"extracted_text": "a", "edited": true})", true},
      {R"({"edited": false})", false},
      {R"({"extracted_text": "a"})", false},
      {R"({"edited": "yes"})", std::nullopt},
      {R"({"edited": 1})", std::nullopt},
      {R"({"edited": null})", std::nullopt},
      {R"([{"edited": true}])", false},
      {"{\"edited\": tr", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_sidecar_edited(c.json), c.edited) << c.json;
}

// The user's edit is marked with the text and stays marked, whatever becomes of the text; a
// write that is no edit (a caption) leaves the member as it stands.
TEST(Sidecar, AnEditIsMarkedAndTheMarkOutlivesTheText) {
  struct Case {
    const char* existing;
    const char* text;
    bool edited;
    std::optional<std::string> after;  // as nlohmann prints it; nothing: the file goes
  };
  const Case cases[] = {
      {"", "typed", true, R"({"edited":true,"extracted_text":"typed"})"},
      {"", "", true, R"({"edited":true})"},
      {R"({"edited": "yes", "source": "ocr"})", "typed", true,
       R"({"edited":true,"extracted_text":"typed","source":"ocr"})"},
      {R"({"edited": true, "extracted_text": "old"})", "", true, R"({"edited":true})"},
      {R"({"edited": "yes"})", "caption", false, R"({"edited":"yes","extracted_text":"caption"})"},
      {R"({"extracted_text": "old"})", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto updated = updated_sidecar_description(c.existing, c.text, c.edited);
    ASSERT_EQ(updated.has_value(), c.after.has_value()) << c.existing << " + " << c.text;
    if (updated) EXPECT_EQ(nlohmann::json::parse(*updated).dump(), *c.after) << c.existing;
  }
  EXPECT_THROW(updated_sidecar_description("not json", "typed", true), std::invalid_argument);
}

TEST(Sidecar, TheEditedMarkIsWrittenAndReadBack) {
  testing::TempDir dir;
  const auto image = dir / "shot.png";
  EXPECT_FALSE(read_sidecar_edited(image));
  write_sidecar_text(image, "Clicked 'OK'");  // a caption: no edit
  EXPECT_FALSE(read_sidecar_edited(image));
  write_sidecar_description(image, "Chose Save", true);
  EXPECT_TRUE(read_sidecar_edited(image));
  EXPECT_EQ(read_sidecar_text(image), "Chose Save");
  write_sidecar_text(image, "rewritten");
  EXPECT_TRUE(read_sidecar_edited(image)) << "a later caption does not undo the edit";
  std::filesystem::create_directory(dir / "folder.json");
  EXPECT_FALSE(read_sidecar_edited(dir / "folder.png"));
  EXPECT_THROW(write_sidecar_description(dir / "folder.png", "typed", true), std::runtime_error);
}

TEST(Sidecar, WrittenTextIsReadBackAndAnEmptiedSidecarGoes) {
  testing::TempDir dir;
  const auto image = dir / "shot.png";
  write_sidecar_text(image, "Z\u00fcrich \U0001F600\nsecond line");
  EXPECT_EQ(read_sidecar_text(image), "Z\u00fcrich \U0001F600\nsecond line");
  write_sidecar_text(image, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.json"));
  write_sidecar_text(image, "");  // nothing there, nothing to do
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.json"));
}

TEST(Sidecar, WhatCannotBeOverwrittenIsRefusedAndLeftAlone) {
  testing::TempDir dir;
  testing::write_bytes(dir / "foreign.json", "not ours");
  std::filesystem::create_directory(dir / "folder.json");
  EXPECT_THROW(write_sidecar_text(dir / "foreign.png", "typed"), std::runtime_error);
  EXPECT_EQ(testing::read_bytes(dir / "foreign.json"), "not ours");
  EXPECT_THROW(write_sidecar_text(dir / "folder.png", "typed"), std::runtime_error);
  EXPECT_THROW(write_sidecar_text(dir / "missing" / "shot.png", "typed"), SaveError);
}

// The step markers drawn into a shot: member "step_markers", a list of whole numbers.
TEST(SidecarStepMarkers, ReadFromAnObjectAndRefusedOtherwise) {
  struct Case {
    const char* json;
    std::vector<int> numbers;
    bool refused;
  };
  const Case cases[] = {
      {R"({"step_markers": [1, 2, 10000], "extracted_text": "a"})", {1, 2, 10000}, false},
      {R"({"extracted_text": "a"})", {}, false},
      {"  \n", {}, false},
      {R"({"step_markers": []})", {}, false},
      {R"([1, 2])", {}, true},
      {R"({"step_markers": "1, 2"})", {}, true},
      {R"({"step_markers": [1.5]})", {}, true},
      {R"({"step_markers": [-1]})", {}, true},
      {R"({"step_markers": [99999999999]})", {}, true},
      {R"({"step_markers": [1)", {}, true},
  };
  for (const Case& c : cases) {
    if (c.refused) {
      EXPECT_THROW(parse_step_markers(c.json), std::invalid_argument) << c.json;
    } else {
      EXPECT_EQ(parse_step_markers(c.json), c.numbers) << c.json;
    }
  }
}

TEST(SidecarStepMarkers, WrittenBesideTheDescriptionAndReadBack) {
  testing::TempDir dir;
  const auto image = dir / "shot.png";
  EXPECT_TRUE(read_step_markers(image).empty());  // no sidecar yet
  write_sidecar_text(image, "Log in");
  write_step_markers(image, {3, 4});
  EXPECT_EQ(read_step_markers(image), (std::vector<int>{3, 4}));
  EXPECT_EQ(read_sidecar_text(image), "Log in");
  write_sidecar_text(image, "Log in again");  // the description's writer keeps the markers
  EXPECT_EQ(read_step_markers(image), (std::vector<int>{3, 4}));
  // a sidecar that is no object is neither read nor overwritten
  testing::write_bytes(sidecar_path(image), "[1]");
  EXPECT_THROW(read_step_markers(image), std::runtime_error);
  EXPECT_THROW(write_step_markers(image, {5}), std::runtime_error);
  EXPECT_EQ(testing::read_bytes(sidecar_path(image)), "[1]");
}

}  // namespace
}  // namespace clickory::util
