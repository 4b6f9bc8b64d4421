// The small services beside the platform interface, the same cases on every system: MD5
// (OpenSSL or CNG), Base64, HTTP to a server on loopback (libcurl or WinHTTP) and the
// user's home folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "platform/digest.h"
#include "platform/http_client.h"
#include "platform/user_folders.h"
#include "support/temp_dir.h"
#include "util/fake_model_server.h"

namespace clickory::testing {
namespace {

using platform::HttpError;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string hex(const platform::Md5& digest) {
  std::string out;
  char two[3];
  for (std::uint8_t b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1, '\0'), "93b885adfe0da089cdf634904fd59f71"},  // bytes, not a C string
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(hex(platform::md5_digest(bytes_of(input))), expected) << input;
}

// Names outside the legacy code page too: the home folder is read from the wide environment
// on Windows.
TEST(HomeFolder, ComesFromTheEnvironmentWhateverItsName) {
  for (const std::string name : {"/home/ada", "/home/Zo\xC3\xAB", "/home/\xE6\x97\xA5\xE6\x9C\xAC \xD7\xA9"}) {
    ScopedHome home(path_from_utf8(name));
    auto folder = platform::home_directory();
    ASSERT_TRUE(folder) << name;
    EXPECT_EQ(utf8_of(*folder), name);
    EXPECT_EQ(utf8_of(*platform::documents_clickory_folder("Reports")),
              utf8_of(path_from_utf8(name) / "Documents" / "Clickory" / "Reports"));
  }
  ScopedHome none("");
  EXPECT_FALSE(platform::home_directory());
  EXPECT_FALSE(platform::documents_clickory_folder("Reports"));
}

// The same for any folder a variable names (the OCR model's, for one).
TEST(EnvironmentPath, ReadsAnyNameAndTellsUnsetFromSet) {
  for (const std::string name :
       {"C:/models", "/opt/Zo\xC3\xAB", "/srv/\xE6\x97\xA5\xE6\x9C\xAC \xD7\xA9"}) {
    ScopedEnv chosen("CLICKORY_TEST_FOLDER", name);
    auto folder = platform::environment_path("CLICKORY_TEST_FOLDER");
    ASSERT_TRUE(folder) << name;
    EXPECT_EQ(utf8_of(*folder), name);
  }
  ScopedEnv empty("CLICKORY_TEST_FOLDER", "");
  EXPECT_FALSE(platform::environment_path("CLICKORY_TEST_FOLDER"));
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xfe", 3), "+//+"},  // the last two letters of the alphabet
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(base64_encode(bytes_of(input)), expected) << expected;
}

std::string url_of(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/api/chat"; }

class HttpPost : public ::testing::Test {
 protected:
  platform::HttpPost to(int port) {
    platform::HttpPost post;
    post.url = url_of(port);
    post.headers = {"Content-Type: application/json"};
    post.body = R"({"model":"m"})";
    post.connect_timeout_s = 5.0;
    post.silence_timeout_s = 5.0;
    return post;
  }

  // The error a failing request raises; fails the test when it succeeds.
  HttpError failure_of(const platform::HttpPost& post) {
    try {
      platform::HttpReply reply = platform::http_post(post);
      ADD_FAILURE() << "status " << reply.status << ", " << reply.body.size() << " bytes";
    } catch (const HttpError& e) {
      return e;
    }
    return HttpError(HttpError::Kind::failed, "");
  }
};

TEST_F(HttpPost, JsonReplyComesBackWholeAndTheRequestAsSent) {
  FakeModelServer server({{200, "application/json; charset=utf-8", R"({"done":true})"}});
  platform::HttpReply reply = platform::http_post(to(server.port()));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "application/json; charset=utf-8");
  EXPECT_EQ(reply.body, R"({"done":true})");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/chat");
  EXPECT_EQ(requests[0].content_type, "application/json");
  EXPECT_EQ(requests[0].body, R"({"model":"m"})");
}

TEST_F(HttpPost, ErrorStatusesAndRedirectsAreReplies) {
  const ScriptedReply cases[] = {
      {404, "text/plain", "no such page"},
      {500, "application/json", R"({"error":"model 'x' not found"})"},
      {200, "", "untyped"},
      {.raw = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 4\r\n"
              "Connection: close\r\n\r\nmove"},
  };
  for (const ScriptedReply& c : cases) {
    SCOPED_TRACE(c.raw ? "redirect" : std::to_string(c.status));
    FakeModelServer server({c});
    platform::HttpReply reply = platform::http_post(to(server.port()));
    EXPECT_EQ(reply.status, c.raw ? 302 : c.status);
    EXPECT_EQ(reply.content_type, c.content_type.empty() || c.raw ? "" : c.content_type);
    EXPECT_EQ(reply.body, c.raw ? "move" : c.body);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(HttpPost, SeveralMegabytesArriveIntact) {
  std::string big(6 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  FakeModelServer server({{200, "application/octet-stream", big}});
  platform::HttpReply reply = platform::http_post(to(server.port()));
  ASSERT_EQ(reply.body.size(), big.size());
  EXPECT_TRUE(reply.body == big);
}

TEST_F(HttpPost, NothingListeningIsAConnectFailureNamingTheUrl) {
  int port = unused_port();
  HttpError e = failure_of(to(port));
  EXPECT_EQ(e.kind(), HttpError::Kind::failed);
  std::string what = e.what();
  EXPECT_TRUE(what.starts_with("Couldn't connect to server")) << what;
  EXPECT_TRUE(what.ends_with("(" + url_of(port) + ")")) << what;
}

TEST_F(HttpPost, ASilentServerEndsInTheReadTimeOut) {
  FakeModelServer server(std::vector<ScriptedReply>{{.never_reply = true}});
  platform::HttpPost post = to(server.port());
  post.silence_timeout_s = 1.0;
  HttpError e = failure_of(post);
  EXPECT_EQ(e.kind(), HttpError::Kind::timed_out);
  EXPECT_TRUE(std::string(e.what()).starts_with("Read timed out: no reply from " + post.url + " within 1.0"))
      << e.what();
}

TEST_F(HttpPost, ABrokenReplyIsAFailureNotAShortBody) {
  const std::string cases[] = {
      "",  // closed before a word
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"message\":",
  };
  for (const std::string& raw : cases) {
    SCOPED_TRACE(raw);
    FakeModelServer server(std::vector<ScriptedReply>{{.raw = raw}});
    HttpError e = failure_of(to(server.port()));
    EXPECT_EQ(e.kind(), HttpError::Kind::failed);
    EXPECT_TRUE(std::string(e.what()).ends_with("(" + url_of(server.port()) + ")")) << e.what();
  }
}

TEST_F(HttpPost, CancellingEndsTheWaitForASilentServer) {
  FakeModelServer server(std::vector<ScriptedReply>{{.never_reply = true}});
  platform::HttpPost post = to(server.port());
  post.silence_timeout_s = 600.0;  // only the cancellation can end this in the test's time
  post.cancelled = [&server] { return !server.requests().empty(); };
  HttpError e = failure_of(post);
  EXPECT_EQ(e.kind(), HttpError::Kind::cancelled);
  EXPECT_STREQ(e.what(), "request cancelled");
}

TEST_F(HttpPost, OnlyPlainHttpIsSpoken) {
  platform::HttpPost post = to(unused_port());
  post.url = "https://127.0.0.1:" + std::to_string(unused_port()) + "/api/chat";
  HttpError e = failure_of(post);
  EXPECT_EQ(e.kind(), HttpError::Kind::failed);
  EXPECT_TRUE(std::string(e.what()).starts_with("Unsupported protocol")) << e.what();
}

}  // namespace
}  // namespace clickory::testing
