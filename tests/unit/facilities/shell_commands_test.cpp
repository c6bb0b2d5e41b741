/*
 * Drives run_shell_command through a fixture that pairs the default open rule with an empty
 * program scope. The fixture's open callback records addresses rather than reaching a desktop. The
 * tests check that accepted addresses pass through unchanged, and that refusals and argument
 * errors give exact messages without calling the callback. They also check that the empty scope
 * refuses every execute and spawn, and that names outside the shell set are left unclaimed. The
 * page-script test only looks for key substrings.
 */
#include "facilities/shell/shell_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace oriel {
namespace {

struct ShellFixture : testing::Test {
  OpenRule rule = OpenRule::default_rule();
  ProgramScope programs;
  std::vector<std::string> opened;
  // Members initialise in declaration order, so rule and programs exist before the context refers
  // to them. The lambda captures this, so tests can read opened or replace open_address.
  ShellCommandContext context{rule, programs, [this](const std::string& address) -> Expected<void> {
                                opened.push_back(address);
                                return {};
                              }};

  // An empty optional means the name was not a shell command. Folding it into a failure gives
  // every test a single Expected. The unknown-command test calls run_shell_command directly to see
  // the empty optional.
  Expected<Json> run(std::string_view command, const Json& args) {
    auto result = run_shell_command(command, args, context);
    if (!result) return fail("not a shell command");
    return std::move(*result);
  }
};

TEST_F(ShellFixture, OpenHandsAnAcceptedAddressOverUnchanged) {
  // The query holds characters a shell would treat specially. The callback must still receive them
  // byte for byte, and the command answers null.
  auto result = run("open", Json{{"path", "https://example.com/x?a=1&b=$(id)"}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->is_null());
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/x?a=1&b=$(id)"});
}

TEST_F(ShellFixture, OpenRefusesWithoutReachingTheDesktop) {
  // Every address here, the empty one included, is refused with the shared prefix. The check after
  // the loop proves the callback never ran.
  for (const char* address : {"https://x", "file:///etc/passwd", "javascript:alert(1)", ""}) {
    auto result = run("open", Json{{"path", address}});
    ASSERT_FALSE(result) << address;
    EXPECT_NE(result.error().find("refused to open"), std::string::npos);
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(ShellFixture, OpenReportsTheDesktopsFailure) {
  // Assigning open_address after construction takes effect, and the callback's error text is
  // returned unchanged.
  context.open_address = [](const std::string&) -> Expected<void> { return fail("no handler"); };
  auto result = run("open", Json{{"path", "https://example.com"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no handler");
}

TEST_F(ShellFixture, ArgumentErrorsNameTheArgument) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // Messages follow one pattern: the offending key in backticks, the command, then the reason. A
  // non-object argument has no key to name.
  const Case cases[] = {
      {"open", Json::object(),
       "invalid args `path` for command `open`: missing required key `path`"},
      {"open", Json{{"path", 5}}, "invalid args `path` for command `open`: expected a string"},
      {"open", Json{{"path", "https://example.com"}, {"with", "firefox"}},
       "invalid args `with` for command `open`: opening with a chosen program is not supported"},
      {"open", Json::array(), "invalid args for command `open`: expected an object"},
      {"execute", Json::object(),
       "invalid args `program` for command `execute`: missing required key `program`"},
      {"spawn", Json{{"program", "sh"}, {"args", 3}},
       "invalid args `args` for command `spawn`: expected a list of arguments"},
      {"kill", Json{{"pid", "1"}}, "invalid args `pid` for command `kill`: expected an integer"},
      {"stdin_write", Json{{"pid", 1}},
       "invalid args `buffer` for command `stdin_write`: expected a string or a list of bytes"},
  };
  for (const Case& c : cases) {
    auto result = run(c.command, c.args);
    ASSERT_FALSE(result) << c.command;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST_F(ShellFixture, ProgramsAreRefusedByTheEmptyScope) {
  for (const char* command : {"execute", "spawn"}) {
    for (const char* program : {"sh", "node", "/bin/ls"}) {
      // The scope is empty, so bare names and absolute paths alike are refused, with the program
      // echoed in the message.
      auto result = run(command, Json{{"program", program}, {"args", {"-c", "id"}}});
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(),
                std::string("program not allowed on the configured shell scope: ") + program);
    }
  }
  // Nothing was spawned, so kill finds no child for pid 1. The extra cmd key causes no argument
  // error. stdin_write fails as well.
  auto killed = run("kill", Json{{"cmd", "killChild"}, {"pid", 1}});
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error(), "no child process with pid 1 was started by the shell facility");
  EXPECT_FALSE(run("stdin_write", Json{{"pid", 1}, {"buffer", "x"}}));
}

TEST_F(ShellFixture, UnknownCommandsAreNotClaimed) {
  // No value at all is returned, rather than an error.
  EXPECT_FALSE(run_shell_command("confirm", Json::object(), context).has_value());
}

TEST(ShellPageScript, OpensOnlyBlankTargetedWebMailAndPhoneLinks) {
  const std::string script = shell_page_script();
  // Only presence is checked: the schemes, the blank target, the open command and the event hooks.
  // How they are combined is not checked.
  for (const char* needle : {"'http://'", "'https://'", "'mailto:'", "'tel:'", "'_blank'",
                             "plugin:shell|open", "preventDefault", "DOMContentLoaded"}) {
    EXPECT_NE(script.find(needle), std::string::npos) << needle;
  }
}

}  // namespace
}  // namespace oriel
