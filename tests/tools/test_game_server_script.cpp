// The local game server's script language.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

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

// A plain TCP connection to the server on 127.0.0.1, with a 5 s read limit.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the input ends with `end` (or the peer closes or 5 s pass).
std::string read_until(int fd, const std::string& end) {
  std::string got;
  char buf[4096];
  while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  return got;
}

void send_line(int fd, const std::string& line) {
  ASSERT_EQ(::send(fd, line.data(), line.size(), 0), ssize_t(line.size()));
}

// While holding, the server answers the lines it was given answers for.
TEST(GameServerScript, HoldAnswersKnownLines) {
  kess_test::script s;
  std::string error;
  ASSERT_TRUE(game_server_parse_script("answer look You see ash.\\r\\n\nanswer score 12\\n\nhold\n", &s, &error))
      << error;
  EXPECT_FALSE(game_server_parse_script("answer\n", &s, &error));
  kess_test::script_server server(s);

  const int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  send_line(fd, "look\r\nlooking\nsco");
  ::usleep(100000);
  send_line(fd, "re\n");
  EXPECT_EQ(read_until(fd, "12\n"), "You see ash.\r\n12\n");
  ::close(fd);
}

// The cells of a "map" tag's data: the room at the grid place (x, y), both
// odd, as its terrain and features bytes, and the link at (x odd, y even).
struct map_cells {
  std::vector<std::string> lines;
  explicit map_cells(const std::string& data) {
    std::stringstream in(data.substr(1));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  std::string room(int x, int y) const { return lines.at(47 + size_t(y / 2)).substr(size_t(4 * (x / 2)), 2); }
  char vertical_link(int x, int y) const { return lines.at(size_t(y / 2)).at(size_t(x / 2)); }
};

// The map data of the last "map" tag in a reply.
std::string last_map(const std::string& reply) {
  const size_t start = reply.rfind(";smap;"), end = reply.rfind(";emap;");
  return start == std::string::npos || end < start ? "" : reply.substr(start + 6, end - start - 6);
}

// An area walks like a small world: the entered room is shown with its map,
// an open way leads to the next room with its map scrolled in from there, a
// wall gives a failed walk, and a closing answer logs off.
TEST(GameServerScript, AreaAnswersWalkingWithTheNextMap) {
  const std::string script =
      "room A 10 2 Gate|Old iron.\n"
      "room B 2 2 Road|Cracked stones.\n"
      "room C 20 0 Tarn|Warm water.\n"
      "area +-+-+\n"
      "area |B C|\n"
      "area + +-+\n"
      "area |A|\n"
      "area +-+\n"
      "expect \\n\n"
      "enter A\n"
      "answer_close quit\\x20-f Bye.\\r\\n\n"
      "hold\n";
  kess_test::script s;
  std::string error;
  ASSERT_TRUE(game_server_parse_script(script, &s, &error)) << error;
  kess_test::script_server server(s);
  const int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  send_line(fd, "hello\n");

  std::string reply = read_until(fd, ";edirs;");
  EXPECT_NE(reply.find("Gate\x1b[0m\r\n   Old iron.\r\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Obvious exits: north\x1b"), std::string::npos) << reply;
  EXPECT_NE(reply.find(";sdirs;on AB;edirs;"), std::string::npos) << reply;  // north: mask 1
  map_cells gate(last_map(reply));
  EXPECT_EQ(last_map(reply)[0], '@');
  EXPECT_EQ(gate.room(11, 11), "JB");  // terrain 10, a paved road
  EXPECT_EQ(gate.room(11, 9), "BB");   // the road north of it
  EXPECT_EQ(gate.room(13, 11), "@@");  // nothing east
  EXPECT_EQ(gate.vertical_link(11, 10), '@');  // open to the north
  EXPECT_EQ(gate.vertical_link(11, 12), 'D');  // a wall to the south

  send_line(fd, "n\n");
  reply = read_until(fd, ";edirs;");
  EXPECT_NE(reply.find("Road"), std::string::npos) << reply;
  map_cells road(last_map(reply));
  EXPECT_EQ(last_map(reply)[0], 'A');  // scrolled in from the south
  EXPECT_EQ(road.room(11, 11), "BB");
  EXPECT_EQ(road.room(11, 13), "JB");
  EXPECT_EQ(road.room(13, 11), "T@");  // the tarn east of it

  // Walking goes on from where the player stands; a wall or no way fails.
  send_line(fd, "east\n");
  EXPECT_NE(read_until(fd, ";edirs;").find("Tarn"), std::string::npos);
  send_line(fd, "s\n");
  EXPECT_EQ(read_until(fd, ";ewalkfail;"), "\r\nAlas, you cannot go that way.\r\n;swalkfail;2;ewalkfail;");
  send_line(fd, "up\nlook\n");
  reply = read_until(fd, ";edirs;");
  EXPECT_EQ(reply.find(";swalkfail;"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Tarn"), std::string::npos) << reply;

  send_line(fd, "quit -f\n");
  EXPECT_EQ(read_until(fd, "\xff"), "Bye.\r\n");  // then the server closes
  ::close(fd);
  EXPECT_TRUE(server.wait_done(1, 5000));

  // A mark that is a wall, a terrain out of range, no name bar, a letter
  // given twice, two rooms to enter or none.
  for (const char* bad : {"room + 1 0 X|Y\n", "room A 35 0 X|Y\n", "room A 1 0 no bar\n",
                          "room A 1 0 X|Y\nroom A 2 0 Z|W\n", "room A 1 0 X|Y\narea  A A\nenter A\n",
                          "room A 1 0 X|Y\nenter B\n"}) {
    kess_test::script t;
    EXPECT_FALSE(game_server_parse_script(bad, &t, &error)) << bad;
  }
}

}  // namespace
