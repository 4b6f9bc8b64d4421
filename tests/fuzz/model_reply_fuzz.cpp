// Whatever the model server answers (any status line, headers, chunked or cut-short bodies,
// bodies of any shape) becomes an answer or an "[AI ERROR]" text, never a failure. The input
// is the server's whole HTTP reply, served from a loopback socket to the real client.

#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "modes/export_ai.h"
#include "util/fake_model_server.h"
#include "util/ollama_client.h"
#include "util/session_exporter.h"

using namespace clickory;

namespace {

testing::FakeModelServer& server() {
  static testing::FakeModelServer s({});
  return s;
}

const std::filesystem::path& image() {
  static const std::filesystem::path path = fuzz::scratch_dir() / "shot.png";
  return path;
}

void expect_text(const std::string& text, const char* what) {
  if (std::getenv("CLICKORY_FUZZ_VERBOSE")) std::fprintf(stderr, "  %s: %s\n", what, text.c_str());
  if (text.empty()) {
    std::fprintf(stderr, "model_reply: %s gave no text at all\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_console();
  fuzz::write_file(image(), "\x89PNG\r\n\x1a\n");
  util::set_model_server_settings({.port = server().port(), .timeout_s = 5.0});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::ScriptedReply reply;
  reply.raw = std::string(fuzz::as_text(data, size));
  server().set_script({reply});
  // The session summary's call (the warm-up asks the same way) and the analysis report's call.
  expect_text(util::_vlm_describe_image("m", image(), "(warm up, no output)", 5.0), "the session summary");
  expect_text(modes::_chat_vision("m", image(), "prompt", 5.0), "the analysis report");
  return 0;
}
