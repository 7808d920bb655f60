// The local game server's script language.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

  kess_test::script flood;
  ASSERT_TRUE(game_server_parse_script("flood a;b\\r\\n\n", &flood, &error)) << error;
  ASSERT_EQ(flood.steps().size(), 1u);
  EXPECT_EQ(flood.steps()[0].kind, kess_test::script_step::flood);
  EXPECT_EQ(flood.steps()[0].data, "a;b\r\n");

  for (const char* bad : {"pause soon\n", "send_split 3,x 10 abc\n", "sing la\n", "send_bytewise abc\n", "flood\n"}) {
    kess_test::script t;
    EXPECT_FALSE(game_server_parse_script(std::string("send ok\n") + bad, &t, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

// While holding, the server answers the lines it was given answers for.
TEST(GameServerScript, HoldAnswersKnownLines) {
  kess_test::script s;
  std::string error;
  ASSERT_TRUE(game_server_parse_script("answer look You see ash.\\r\\n\nanswer score 12\\n\nhold\n", &s, &error))
      << error;
  EXPECT_FALSE(game_server_parse_script("answer\n", &s, &error));
  kess_test::script_server server(s);

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(server.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string lines = "look\r\nlooking\nsco";
  ASSERT_EQ(::send(fd, lines.data(), lines.size(), 0), ssize_t(lines.size()));
  ::usleep(100000);
  ASSERT_EQ(::send(fd, "re\n", 3, 0), 3);
  std::string got;
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char buf[256];
  while (got.size() < 17) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  ::close(fd);
  EXPECT_EQ(got, "You see ash.\r\n12\n");
}

}  // namespace
