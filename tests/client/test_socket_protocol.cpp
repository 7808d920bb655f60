// The stream parser, fed whole, one byte at a time and in random splits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kess_debug_log.h"
#include "socket_protocol.h"

namespace {

// Writes one line per event, as the frame would see them.
class recording_sink : public kess_stream_sink {
 public:
  void stream_text(const char* text, int count) override {
    runs.push_back(count);
    events.push_back("text:" + std::string(text, size_t(count)));
  }
  void stream_tag(const char* name, const char* data, int length) override {
    EXPECT_EQ(data[length], 0) << "tag data must be terminated";
    events.push_back("tag:" + std::string(name) + "=" + std::string(data, size_t(length)));
    // Asked to, the parse ends after this tag, as a turn of reading does
    // when its time is up.
    if (stopper && stop_every > 0 && ++tags % stop_every == 0) stopper->stop_after_tag();
  }
  void stream_local_echo(int on) override { events.push_back(on ? "echo:on" : "echo:off"); }
  // The bell rings at once while the text before it may still wait in the run,
  // so bells are counted apart from the ordered events.
  void stream_bell() override { bells++; }
  void stream_warning(const char* text) override { warnings += text; }

  // Events with neighbouring text runs joined: the same for every split.
  std::vector<std::string> merged() const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (!out.empty() && e.rfind("text:", 0) == 0 && out.back().rfind("text:", 0) == 0)
        out.back() += e.substr(5);
      else
        out.push_back(e);
    }
    return out;
  }

  std::vector<std::string> events;
  std::vector<int> runs;
  std::string warnings;
  int bells = 0;
  kess_stream_parser* stopper = nullptr;
  int stop_every = 0;  // stop after every this many tags (0: never)
  int tags = 0;
};

struct parse_result {
  std::vector<std::string> events;
  std::string warnings;
  int bells;
};

// Feeds input cut at the given positions (sorted, inside the input). With
// stop_every, the parse stops after every that many tags and the rest of the
// block is passed in again, as the next turn of reading does.
parse_result feed(const std::string& input, const std::vector<size_t>& cuts, int stop_every = 0) {
  recording_sink sink;
  kess_stream_parser parser(&sink);
  sink.stopper = &parser;
  sink.stop_every = stop_every;
  auto block = [&](size_t from, size_t to) {
    int left = int(to - from);
    const char* p = input.data() + from;
    while (left > 0) {
      const int taken = parser.process(p, left);
      if (taken <= 0 || taken > left) {
        ADD_FAILURE() << "took " << taken << " of " << left;
        return;
      }
      p += taken;
      left -= taken;
    }
  };
  size_t from = 0;
  for (size_t cut : cuts) {
    block(from, cut);
    from = cut;
  }
  block(from, input.size());
  return {sink.merged(), sink.warnings, sink.bells};
}

std::vector<size_t> every_byte(const std::string& input) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i < input.size(); i++) cuts.push_back(i);
  return cuts;
}

std::vector<size_t> random_cuts(const std::string& input, std::mt19937& rng) {
  std::vector<size_t> cuts;
  if (input.size() < 2) return cuts;
  std::uniform_int_distribution<size_t> step(1, 40);
  for (size_t at = step(rng); at < input.size(); at += step(rng)) cuts.push_back(at);
  return cuts;
}

// Hostile input: 1 to 300 random bytes drawn mostly from the protocol's own
// alphabet.
std::string random_protocol_input(std::mt19937& rng) {
  const std::string alphabet = ";;;stexab\r\n\x07\xff\xfb\xfc\xfd\xfe\x01";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  const size_t n = std::uniform_int_distribution<size_t>(1, 300)(rng);
  std::string input;
  for (size_t i = 0; i < n; i++) input += alphabet[pick(rng)];
  return input;
}

class StreamParser : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_level = kess_client_debug_log_level.load();
    kess_client_debug_log_level = 2;
  }
  void TearDown() override { kess_client_debug_log_level = saved_level; }
  int saved_level = 1;
};

std::string iac(unsigned char a, unsigned char b) {
  return std::string{char(kess_stream_parser::IAC), char(a), char(b)};
}

struct parser_case {
  const char* what;
  std::string input;
  std::vector<std::string> events;
  std::vector<std::string> warnings;  // substrings expected in the log
};

std::vector<parser_case> parser_cases() {
  const std::string name63(63, 'n');
  const std::string name64(64, 'n');
  const std::string data14999(14999, 'd');
  const std::string data15002(15002, 'd');
  return {
      {"double semicolon is a literal one", "abc;;def", {"text:abc;def"}, {}},
      {"tag with data", "x;sname;data;ename;y", {"text:x", "tag:name=data", "text:y"}, {}},
      {"tag without data", "a;tping;b", {"text:a", "tag:ping=", "text:b"}, {}},
      {"carriage returns leave tag data, stay in text", "a\r\n;sm;1\r\n2\r;em;",
       {"text:a\r\n", "tag:m=1\n2"}, {}},
      {"name of 63 characters is accepted", ";s" + name63 + ";v;e" + name63 + ";", {"tag:" + name63 + "=v"}, {}},
      {"name of 64 characters is dropped, the rest is text", ";s" + name64 + "rest;",
       {"text:rest"}, {"tqs tag '" + name64 + "' too long?"}},
      {"one-shot name of 64 characters is dropped", ";t" + name64 + ";", {}, {"tqt tag '" + name64 + "' too long?"}},
      {"end name of 64 characters is dropped", ";sa;;e" + name64 + "z", {"tag:a=", "text:z"},
       {"tqe tag '" + name64 + "' too long?"}},
      {"data of 14999 bytes is dispatched", ";sbig;" + data14999 + ";ebig;", {"tag:big=" + data14999}, {}},
      {"data of 15000 bytes is discarded; the end tag closes quietly", ";sbig;" + data15002 + ";ebig;",
       {"text:dd"}, {"tagged data was too long, discarding."}},
      {"stray semicolon shows both bytes and logs the block", "ab;xcd", {"text:ab;xcd"},
       {"semicolon found?", "Current string data ->"}},
      {"mismatched end tag is only logged", ";sone;1;etwo;", {"tag:one=1"},
       {"tqe tag 'two' does not match tqs tag 'one'."}},
      {"end tag without start tag", ";ex;", {}, {"end tag '' without start tag."}},
      {"double start tags", ";sa;1;sb;2;eb;", {"tag:a=1", "tag:b=2"}, {"double start tags?  Previous was 'a'."}},
      {"escaped IAC produces nothing", "a" + std::string(2, char(255)) + "b", {"text:ab"}, {}},
      {"DONT ECHO flushes, shows a line feed and hides typing", "pass" + iac(kess_stream_parser::DONT, 1) + "x",
       {"text:pass\n", "echo:off", "text:x"}, {}},
      {"DO ECHO shows typing again", iac(kess_stream_parser::DO, 1), {"echo:on"}, {}},
      {"WILL and WONT ECHO and other options change nothing",
       "a" + iac(kess_stream_parser::WILL, 1) + iac(kess_stream_parser::WONT, 1) + iac(kess_stream_parser::DO, 3) + "b",
       {"text:ab"}, {}},
  };
}

TEST_F(StreamParser, CasesGiveTheSameEventsInEverySplit) {
  std::mt19937 rng(1234);
  for (const parser_case& c : parser_cases()) {
    SCOPED_TRACE(c.what);
    parse_result whole = feed(c.input, {});
    EXPECT_EQ(whole.events, c.events);
    for (const std::string& w : c.warnings) EXPECT_NE(whole.warnings.find(w), std::string::npos) << w;
    if (c.warnings.empty()) {
      EXPECT_EQ(whole.warnings, "");
    }
    // The stray-semicolon note shows the block of the call, which differs by split.
    parse_result bytes = feed(c.input, every_byte(c.input));
    EXPECT_EQ(bytes.events, c.events);
    for (int round = 0; round < 20; round++) EXPECT_EQ(feed(c.input, random_cuts(c.input, rng)).events, c.events);
  }
}

// A parse asked to stop after a tag returns there, with the text before
// the tag handed on; the rest, passed in again, goes on where it stopped.
TEST_F(StreamParser, AStopAfterATagLeavesTheRestForTheNextCall) {
  recording_sink sink;
  kess_stream_parser parser(&sink);
  sink.stopper = &parser;
  sink.stop_every = 1;
  const std::string wire = "x;sname;data;ename;y;tping;z";
  const int first = parser.process(wire.data(), int(wire.size()));
  EXPECT_EQ(first, int(std::string("x;sname;data;").size()));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"text:x", "tag:name=data"}));
  const int second = parser.process(wire.data() + first, int(wire.size()) - first);
  EXPECT_EQ(second, int(std::string("ename;y;tping;").size()));
  EXPECT_EQ(parser.process(wire.data() + first + second, int(wire.size()) - first - second), 1);
  EXPECT_EQ(sink.merged(), (std::vector<std::string>{"text:x", "tag:name=data", "text:y", "tag:ping=", "text:z"}));
  EXPECT_EQ(sink.warnings, "");

  // A request outside a call is forgotten: the next call parses its block whole.
  sink.stop_every = 0;
  parser.stop_after_tag();
  EXPECT_EQ(parser.process(";ta;;tb;", 8), 8);
  EXPECT_EQ(sink.events.back(), "tag:b=");
}

// Stops after tags, alone or with the blocks cut anywhere (a tag split
// between two reads and cut short in both), give the events of an unbroken
// parse, in order, none twice.
TEST_F(StreamParser, StopsAfterTagsChangeNothingInEverySplit) {
  std::mt19937 rng(4321);
  std::vector<std::string> inputs;
  for (const parser_case& c : parser_cases()) inputs.push_back(c.input);
  for (int round = 0; round < 100; round++) inputs.push_back(random_protocol_input(rng));
  for (size_t k = 0; k < inputs.size(); k++) {
    const std::string& input = inputs[k];
    const parse_result whole = feed(input, {});
    for (int every : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(k) + " stop every " + std::to_string(every));
      const parse_result stopped = feed(input, {}, every);
      ASSERT_EQ(stopped.events, whole.events);
      ASSERT_EQ(stopped.bells, whole.bells);
      ASSERT_EQ(feed(input, random_cuts(input, rng), every).events, whole.events);
    }
    if (input.size() < 100) {
      ASSERT_EQ(feed(input, every_byte(input), 1).events, whole.events) << k;
    }
  }
}

TEST_F(StreamParser, StraySemicolonsAreNotedOncePerBlockEscapedAndCut) {
  std::string block;
  for (int i = 0; i < 1000; i++) block += "a;x\x01\n";
  parse_result r = feed(block, {block.size() / 2});
  size_t notes = 0;
  for (size_t at = r.warnings.find("semicolon found?"); at != std::string::npos;
       at = r.warnings.find("semicolon found?", at + 1))
    notes++;
  EXPECT_EQ(notes, 2u);  // one per block
  EXPECT_NE(r.warnings.find("Current string data ->a;x\\x01\\x0aa;x"), std::string::npos) << r.warnings;
  EXPECT_LT(r.warnings.size(), 2u * (256 * 4 + 100));
  // Tag names in notes are escaped too.
  parse_result named = feed(";sa\x1b;1;eb\x7f;", {});
  EXPECT_NE(named.warnings.find("tqe tag 'b\\x7f' does not match tqs tag 'a\\x1b'"), std::string::npos)
      << named.warnings;
}

TEST_F(StreamParser, TagSplitAfterEveryByteDispatchesOnce) {
  const std::string wire = ";sname;data;ename;";
  for (size_t a = 1; a < wire.size(); a++)
    for (size_t b = a + 1; b < wire.size(); b++) {
      parse_result r = feed(wire, {a, b});
      ASSERT_EQ(r.events, std::vector<std::string>{"tag:name=data"}) << a << "," << b;
      ASSERT_EQ(r.warnings, "");
    }
}

TEST_F(StreamParser, BellRingsAndIsNotShown) {
  parse_result r = feed("a\x07" "b\x07", {});
  EXPECT_EQ(r.events, std::vector<std::string>{"text:ab"});
  EXPECT_EQ(r.bells, 2);
}

TEST_F(StreamParser, TextRunsAreCutAt2560AndAtBlockEnds) {
  recording_sink sink;
  kess_stream_parser parser(&sink);
  std::string text(6000, 'a');
  parser.process(text.data(), 3000);
  parser.process(text.data() + 3000, 3000);
  EXPECT_EQ(sink.runs, (std::vector<int>{2560, 440, 2560, 440}));
}

TEST_F(StreamParser, RandomStreamsAreSplitInvariantAndNeverOverrun) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; round++) {
    const std::string input = random_protocol_input(rng);
    parse_result whole = feed(input, {});
    parse_result bytes = feed(input, every_byte(input));
    ASSERT_EQ(bytes.events, whole.events) << round;
    ASSERT_EQ(bytes.bells, whole.bells) << round;
    ASSERT_EQ(feed(input, random_cuts(input, rng)).events, whole.events) << round;
  }
}

TEST_F(StreamParser, ResetReturnsToTextAndWarningsWaitForTheLogLevel) {
  recording_sink sink;
  kess_stream_parser parser(&sink);
  parser.process(";sopen;half", 11);
  parser.reset_to_text();
  EXPECT_EQ(parser.parse_state, kess_stream_parser::state_text);
  EXPECT_STREQ(parser.start_tag_name, "");
  parser.process("after;ex;", 9);
  EXPECT_EQ(sink.merged(), std::vector<std::string>{"text:after"});
  EXPECT_NE(sink.warnings.find("end tag '' without start tag."), std::string::npos);

  sink.warnings.clear();
  kess_client_debug_log_level = 1;
  parser.process(";x", 2);
  EXPECT_EQ(sink.warnings, "");
}

}  // namespace
