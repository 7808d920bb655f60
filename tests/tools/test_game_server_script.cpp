// The local game server's script language.
#include <gtest/gtest.h>

#include <string>

#include "game_server_script.h"

namespace {

TEST(GameServerScript, EscapesGiveAnyByte) {
  struct row {
    const char* in;
    std::string out;
    bool ok;
  } rows[] = {
      {"plain text", "plain text", true},
      {"a\\r\\n\\t\\e[1m\\\\", "a\r\n\t\x1b[1m\\", true},
      {"\\xff\\xFE\\x01", "\xff\xfe\x01", true},
      {";sname;data;ename;", ";sname;data;ename;", true},
      {"bad\\q", "", false},
      {"short\\x4", "", false},
      {"ends\\", "", false},
  };
  for (const row& r : rows) {
    std::string out, error;
    EXPECT_EQ(game_server_unescape(r.in, &out, &error), r.ok) << r.in;
    if (r.ok) {
      EXPECT_EQ(out, r.out) << r.in;
    } else {
      EXPECT_FALSE(error.empty()) << r.in;
    }
  }
}

TEST(GameServerScript, StepsAndErrors) {
  kess_test::script s;
  std::string error;
  ASSERT_TRUE(game_server_parse_script("# comment\n\nsend  two blanks\\n\r\nsend_split 3,5 20 abcdefghij\n"
                                       "send_bytewise 1 xy\npause 150\nexpect hello\\n\nclose\n",
                                       &s, &error))
      << error;
  const auto& steps = s.steps();
  ASSERT_GE(steps.size(), 5u);
  EXPECT_EQ(steps[0].kind, kess_test::script_step::send);
  EXPECT_EQ(steps[0].data, " two blanks\n");
  EXPECT_EQ(steps.back().kind, kess_test::script_step::close);
  EXPECT_EQ(steps[steps.size() - 2].kind, kess_test::script_step::expect);
  EXPECT_EQ(steps[steps.size() - 2].data, "hello\n");

  for (const char* bad : {"pause soon\n", "send_split 3,x 10 abc\n", "sing la\n", "send_bytewise abc\n"}) {
    kess_test::script t;
    EXPECT_FALSE(game_server_parse_script(std::string("send ok\n") + bad, &t, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

}  // namespace
