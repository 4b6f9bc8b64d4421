// The Tcl side of the Tk layer: words reach Tcl verbatim, C++ commands and their errors,
// variables, and the thread rule. Runs without a display.

#include "tk/interpreter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace clickory::tk {
namespace {

Interpreter::Options tcl_only() { return Interpreter::Options{.with_tk = false}; }

class TclInterpreter : public ::testing::Test {
 protected:
  Interpreter tcl{tcl_only()};
};

// Text that a script would run or choke on, shown in a Tk window as it stands.
const std::vector<std::string> kHostileTexts = {
    "[exit]", "{", "}", "$x", "\\", "\"", "a b", "[set ::pwned 1]", ";exit", "#",
    "", "  spaced  ", "Grüße ✓", "🖥️  Start Desktop Mode", std::string("nul\0byte", 8),
};

TEST_F(TclInterpreter, WordsArriveVerbatimAndRunNothing) {
  for (const auto& text : kHostileTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tcl.call({"set", "value", text}), text);
    EXPECT_EQ(tcl.get_var("value"), text);
    EXPECT_EQ(tcl.call({"string", "length", text}),
              tcl.call({"string", "length", tcl.get_var("value")}));
  }
  EXPECT_FALSE(tcl.find_var("pwned").has_value());
}

TEST_F(TclInterpreter, ListWordKeepsEachItemWhole) {
  std::vector<std::string> items(kHostileTexts.begin(), kHostileTexts.end());
  EXPECT_EQ(tcl.call({"llength", Word::list(items)}), std::to_string(items.size()));
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(tcl.call({"lindex", Word::list(items), static_cast<int>(i)}), items[i]);
}

TEST_F(TclInterpreter, CommandsReceiveArgumentsAndReturnResults) {
  Args seen;
  tcl.create_command("::app::join", [&](const Args& args) {
    seen = args;
    std::string out;
    for (const auto& a : args) out += "<" + a + ">";
    return out;
  });
  EXPECT_EQ(tcl.call({"::app::join", "[exit]", "{", ""}), "<[exit]><{><>");
  EXPECT_EQ(seen, (Args{"[exit]", "{", ""}));
  // Called from script code too, with Tcl's own substitution of the script's words.
  EXPECT_EQ(tcl.eval("::app::join [string toupper ab] {c d}"), "<AB><c d>");
  EXPECT_TRUE(tcl.has_command("::app::join"));
  tcl.delete_command("::app::join");
  EXPECT_FALSE(tcl.has_command("::app::join"));
}

TEST_F(TclInterpreter, ExceptionInCommandIsTclErrorWithItsText) {
  tcl.create_command("boom", [](const Args&) -> std::string { throw std::runtime_error("disk full"); });
  tcl.create_command("odd", [](const Args&) -> std::string { throw 42; });
  EXPECT_EQ(tcl.eval("list [catch boom msg] $msg"), "1 {disk full}");
  try {
    tcl.call({"boom"});
    FAIL() << "no TkError";
  } catch (const TkError& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_THROW(tcl.call({"odd"}), TkError);
  // The interpreter stays usable after a failing command.
  EXPECT_EQ(tcl.call({"expr", "1+1"}), "2");
}

TEST_F(TclInterpreter, TclFailuresRaiseTkErrorWithResultText) {
  try {
    tcl.call({"no_such_command", "x"});
    FAIL() << "no TkError";
  } catch (const TkError& e) {
    EXPECT_EQ(std::string(e.what()), "invalid command name \"no_such_command\"");
  }
  EXPECT_THROW(tcl.get_var("never_set"), TkError);
  EXPECT_THROW(tcl.eval("set {"), TkError);
  EXPECT_THROW(tcl.call({}), TkError);
}

TEST_F(TclInterpreter, UseFromAnotherThreadIsRefused) {
  bool refused = false;
  std::thread([&] {
    try {
      tcl.call({"set", "x", "1"});
    } catch (const TkError&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(tcl.find_var("x").has_value());
}

TEST(TclInterpreters, TwoThreadsEachWithTheirOwn) {
  std::vector<std::string> results(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, &results] {
      Interpreter tcl(tcl_only());
      tcl.create_command("tag", [t](const Args&) { return std::to_string(t); });
      std::string acc;
      for (int i = 0; i < 2000; ++i) acc = tcl.call({"tag"});
      results[t] = acc;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(results, (std::vector<std::string>{"0", "1"}));
}

TEST(TclInterpreters, TkWithoutDisplayIsAClearError) {
  // Runs in its own thread so that no Tk interpreter of another test is in the way.
  std::string message;
  std::thread([&] {
    const char* saved = std::getenv("DISPLAY");
    std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    try {
      Interpreter tk;
    } catch (const TkError& e) {
      message = e.what();
    }
    if (saved) setenv("DISPLAY", keep.c_str(), 1);
  }).join();
  EXPECT_NE(message.find("display"), std::string::npos) << message;
}

}  // namespace
}  // namespace clickory::tk
