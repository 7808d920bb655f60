// The XML dialect: written form, reading back, hostile input.
#include "kess_xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kess_fuzz.h"
#include "kess_string.h"
#include "log_capture.h"

namespace {

// A writer collecting its output in memory.
class string_writer : public kess_xml_writer {
 public:
  // Everything printed by the writer, in order.
  std::string out;

 protected:
  // Appends each piece the writer prints and reports it as fully written, so this writer never has
  // a write error.
  int internal_print_function(const char* text) override {
    out += text;
    return int(std::strlen(text));
  }
};

// A reader over a fixed text.
class string_reader : public kess_xml_reader {
 public:
  explicit string_reader(std::string t) : text(std::move(t)) {}

 protected:
  // Hands out bytes as unsigned 0 to 255, so a byte above 127 is not taken for -1, which marks the
  // end of input.
  int internal_get_character_function() override {
    return at < text.size() ? (unsigned char)text[at++] : -1;
  }

 private:
  std::string text;
  size_t at = 0;
};

std::string read_tag(kess_xml_reader& r) {
  char buf[1000];
  return r.read_tag(buf, sizeof buf) ? std::string(buf) : std::string("<none>");
}

// Counts occurrences, overlapping ones included, by restarting the search one past each hit.
size_t count(const std::string& all, const std::string& needle) {
  size_t n = 0;
  for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) n++;
  return n;
}

// Maps a failed read_data to <fail>.
std::string read_text(kess_xml_reader& r) {
  char buf[1000];
  return r.read_data(buf, sizeof buf) ? std::string(buf) : std::string("<fail>");
}

}  // namespace

// The header call returns 44, the characters it printed. A second argument of 1 to start_tag puts
// children on their own lines, indented two spaces per level, while 0 keeps the text inline.
// end_tag with null closes the innermost tag, and its 1 writes the closing tag indented on its own
// line. Text is escaped as &lt;, &amp; and &gt;, and the third start_tag argument is written as
// attributes.
TEST(XmlWriter, NestedDocumentIsWrittenExactly) {
  string_writer w;
  EXPECT_EQ(w.print_standard_header(), 44);
  w.start_tag("root", 1, nullptr);
  w.start_tag("leaf", 0, nullptr);
  w.write_string("a<b & c>d");
  w.end_tag(nullptr, 0);
  w.start_tag("box", 1, "kind=\"x\"");
  w.start_tag("n", 0, nullptr);
  w.write_string("7");
  w.end_tag("n", 0);
  w.write_isolated_tag("empty", "a=\"1\"");
  w.end_tag(nullptr, 1);
  w.end_tag(nullptr, 1);
  w.print_blank_line();
  EXPECT_EQ(w.out,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<root>\n"
            "  <leaf>a&lt;b &amp; c&gt;d</leaf>\n"
            "  <box kind=\"x\">\n"
            "    <n>7</n>\n"
            "    <empty a=\"1\" />\n"
            "  </box>\n"
            "</root>\n"
            "\n");
  EXPECT_EQ(w.get_depth(), 0);
  EXPECT_EQ(w.has_write_error(), 0);
}

// Closing with nothing open writes a placeholder tag and keeps depth 0, and closing b while a is
// open logs a warning but closes a. A null tag or null text writes nothing and logs an error.
TEST(XmlWriter, UnbalancedAndNullArguments) {
  kess_test::log_capture log;
  string_writer w;
  w.end_tag(nullptr, 1);
  EXPECT_EQ(w.out, "</_BOGUS_ENDING_TAG_>\n");
  EXPECT_EQ(w.get_depth(), 0);
  w.start_tag("a", 0, nullptr);
  w.end_tag("b", 0);
  EXPECT_EQ(w.out, "</_BOGUS_ENDING_TAG_>\n<a></a>\n");
  w.out.clear();
  w.start_tag(nullptr, 0, nullptr);
  w.write_string(nullptr);
  EXPECT_EQ(w.out, "");
  EXPECT_TRUE(log.has("Error in kess_xml_writer::end_tag(), tag stack empty."));
  EXPECT_TRUE(log.has("Warning in kess_xml_writer::end_tag(), tried to close wrong tag."));
  EXPECT_TRUE(log.has("Error in kess_xml_writer::write_tag(), NULL tag."));
  EXPECT_TRUE(log.has("Error in kess_xml_writer::write_string(), NULL data."));
}

TEST(XmlWriter, CdataRowsAndReadBack) {
  unsigned char data[33];
  // The values i*7+250 wrap modulo 256, mixing high and low bytes.
  for (int i = 0; i < 33; i++) data[i] = (unsigned char)(i * 7 + 250);
  string_writer w;
  w.start_tag("blob", 1, nullptr);
  // Two lowercase hex digits per byte, 32 bytes per row: 33 bytes make a full row of 64 digits and
  // a row of 2.
  w.write_cdata(data, 33);
  w.end_tag(nullptr, 0);
  std::string row1;
  for (int i = 0; i < 32; i++) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", data[i]);
    row1 += hex;
  }
  char last[3];
  std::snprintf(last, sizeof last, "%02x", data[32]);
  EXPECT_EQ(w.out, "<blob>\n<![CDATA[\n" + row1 + "\n" + last + "\n]]>\n</blob>\n");

  string_reader r(w.out);
  EXPECT_EQ(read_tag(r), "blob");
  unsigned char back[64] = {};
  // read_cdata decodes the rows back into bytes and consumes the closing tag, so the depth returns
  // to 0.
  EXPECT_EQ(r.read_cdata(back, sizeof back), 33);
  EXPECT_EQ(std::memcmp(back, data, 33), 0);
  EXPECT_EQ(r.get_depth(), 0);

  string_writer empty;
  // No bytes still write the CDATA markers, with no rows between them.
  empty.write_cdata(data, 0);
  EXPECT_EQ(empty.out, "<![CDATA[\n]]>\n");
}

TEST(XmlWriter, FileWriterReportsFailedAndNullStreams) {
  kess_test::log_capture log;
  // A null file handle is reported once at construction, and every write then fails.
  kess_xml_file_writer null_writer(nullptr);
  null_writer.start_tag("a", 0, nullptr);
  EXPECT_EQ(null_writer.print_standard_header(), 0);
  EXPECT_EQ(null_writer.has_write_error(), 1);
  EXPECT_TRUE(log.has("Error in kess_xml_file_writer::kess_xml_file_writer(), NULL file handle."));

  // Each write to /dev/full fails. Unbuffered output makes the failure show at the header write
  // rather than at fclose, so the header returns 0 and the error flag is set.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  kess_xml_file_writer w(full);
  EXPECT_EQ(w.has_write_error(), 0);
  EXPECT_EQ(w.print_standard_header(), 0);
  EXPECT_EQ(w.has_write_error(), 1);
  std::fclose(full);
}

TEST(XmlReader, RoundTripOfNestedDocumentWithEntities) {
  string_writer w;
  w.start_tag("root", 1, nullptr);
  w.start_tag("a&b", 0, nullptr);
  w.write_string("<&> x");
  w.end_tag(nullptr, 0);
  w.start_tag("list", 1, nullptr);
  w.start_tag("n", 0, nullptr);
  w.write_string("-42 trailing");
  w.end_tag(nullptr, 0);
  w.end_tag(nullptr, 1);
  w.end_tag(nullptr, 1);

  string_reader r(w.out);
  EXPECT_EQ(read_tag(r), "root");
  EXPECT_EQ(read_tag(r), "a&b");
  EXPECT_EQ(read_text(r), "<&> x");
  EXPECT_EQ(read_tag(r), "list");
  EXPECT_EQ(read_tag(r), "n");
  int n = 0;
  EXPECT_EQ(r.read_data(&n), 1);
  EXPECT_EQ(n, -42);
  EXPECT_EQ(read_tag(r), "<none>");  // </list>
  EXPECT_EQ(read_tag(r), "<none>");  // </root>
  EXPECT_EQ(r.get_depth(), 0);
  EXPECT_EQ(read_tag(r), "<none>");  // end of input
}

// Whatever text the writer is given (any bytes but NUL) reads back
// unchanged: bytes outside printable ASCII go as character references.
TEST(XmlReader, EveryByteRoundTripsThroughCharacterReferences) {
  // Bytes 1 to 255; NUL is left out because write_string takes a terminated text.
  std::string all;
  for (int c = 1; c < 256; c++) all += char(c);
  const std::string samples[] = {all, "a\tb\nc\x1b[1m", "caf\xe9 &#233; &amp;", "\x7f\x80\xff", ""};
  for (const std::string& text : samples) {
    string_writer w;
    w.start_tag("root", 1, nullptr);
    w.start_tag("v", 0, nullptr);
    w.write_string(text.c_str());
    w.end_tag(nullptr, 0);
    w.end_tag(nullptr, 1);
    // Only newlines and printable ASCII may appear in what is written.
    for (char c : w.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << w.out;
    string_reader r(w.out);
    EXPECT_EQ(read_tag(r), "root");
    EXPECT_EQ(read_tag(r), "v");
    static char buf[10000];
    ASSERT_EQ(r.read_data(buf, sizeof buf), 1) << w.out;
    EXPECT_EQ(std::string(buf), text);
    EXPECT_EQ(read_tag(r), "<none>");
    EXPECT_EQ(r.get_depth(), 0);
    EXPECT_EQ(r.met_malformed_data(), 0) << w.out;
  }
  // Escapes use decimal references, such as &#9; for a tab and &#233; for 0xE9.
  string_writer w;
  w.write_string("a\tb\nc\x7f\xe9<&>");
  EXPECT_EQ(w.out, "a&#9;b&#10;c&#127;&#233;&lt;&amp;&gt;");
}

// Texts as files hold them: what is decoded, what is kept as it stands, and
// whether the reader takes the document for a damaged one.
TEST(XmlReader, EntitiesReferencesAndMalformedData) {
  kess_test::log_capture log;
  // References are decoded in decimal and in hex (x or X) up to 255. &#0;, values over 255, a
  // missing semicolon, no digits and leading zeros are kept as written and mark the document
  // damaged, and so does &quot;. A raw tab or high byte, or a missing closing tag, fails the read.
  // A wrong closing tag still gives the text, and a stray > ends the text there.
  struct {
    const char* doc;
    const char* text;  // of the element "v"; null when the read fails
    int malformed;
  } cases[] = {
      {"<v>&lt;&gt;&amp; plain</v>", "<>& plain", 0},
      {"<v>&#65;&#x41;&#X4a;&#009;&#233;&#xff;</v>", "AAJ\t\xe9\xff", 0},
      {"<v>&#0;&#256;&#65&#;&#x;&#0065;&#x041;</v>", "&#0;&#256;&#65&#;&#x;&#0065;&#x041;", 1},
      {"<v>&quot;</v>", "&quot;", 1},
      {"<v>caf\xe9</v>", nullptr, 1},
      {"<v>a\tb</v>", nullptr, 1},
      {"<v>text", nullptr, 1},
      {"<v>1</w>", "1", 1},
      {"<v>a>b</v>", "a", 1},
  };
  for (const auto& c : cases) {
    string_reader r(c.doc);
    EXPECT_EQ(read_tag(r), "v") << c.doc;
    EXPECT_EQ(read_text(r), c.text ? c.text : "<fail>") << c.doc;
    EXPECT_EQ(r.met_malformed_data(), c.malformed) << c.doc;
  }
  // Unknown elements are skipped without taking the document for damaged.
  string_reader fine("<root><new><deep>1</deep></new><v>2</v></root>");
  EXPECT_EQ(read_tag(fine), "root");
  EXPECT_EQ(read_tag(fine), "new");
  // skip_data moves past everything inside new, the nested deep included, and past its closing
  // tag.
  fine.skip_data();
  EXPECT_EQ(read_tag(fine), "v");
  int v = 0;
  EXPECT_EQ(fine.read_data(&v), 1);
  EXPECT_EQ(read_tag(fine), "<none>");
  EXPECT_EQ(fine.met_malformed_data(), 0);
  // A value that does not start with a number returns 0 and marks the document damaged.
  string_reader word("<n>x1</n>");
  read_tag(word);
  EXPECT_EQ(word.read_data(&v), 0);
  EXPECT_EQ(word.met_malformed_data(), 1);
}

// The buffer's size bounds the decoded text, not its escaped form: a text
// written from N bytes reads back whole into N + 1 bytes however long its
// escapes make it, and a longer one is cut between decoded bytes, never in
// half an escape.
TEST(XmlReader, BufferSizeCountsDecodedBytes) {
  // The one text decodes to abc, 0xE9, d, &, ef, eight bytes, and a buffer of size N keeps N - 1
  // of them. Size 5 keeps abc plus the 0xE9 that took six characters escaped. The rest is skipped
  // up to the closing tag, so the depth returns to 0 and the next tag reads as usual.
  kess_test::log_capture log;
  struct {
    int size;
    const char* text;
  } cases[] = {{2, "a"},           {4, "abc"},           {5, "abc\xe9"},         {6, "abc\xe9" "d"},
               {7, "abc\xe9" "d&"}, {8, "abc\xe9" "d&e"}, {9, "abc\xe9" "d&ef"}, {20, "abc\xe9" "d&ef"}};
  for (const auto& c : cases) {
    string_reader r("<v>abc&#233;d&amp;ef</v><w>");
    read_tag(r);
    char buf[20];
    ASSERT_EQ(r.read_data(buf, c.size), 1) << c.size;
    EXPECT_EQ(std::string(buf), c.text) << c.size;
    EXPECT_EQ(r.met_malformed_data(), 0) << c.size;
    EXPECT_EQ(r.get_depth(), 0) << c.size;
    EXPECT_EQ(read_tag(r), "w") << c.size;
  }
  // Texts whose every byte takes five or six characters escaped, at the
  // buffer's size and one past it; a tag of as many such bytes as the tag
  // stack holds is read whole as well.
  for (const std::string& byte : {std::string("&"), std::string("\xe9"), std::string("\x01")}) {
    for (size_t length : {size_t(999), size_t(1000)}) {
      std::string text;
      for (size_t i = 0; i < length; i++) text += byte;
      string_writer w;
      // The tag name is cut to 999 bytes so that, with its terminator, it fills the 1000-byte
      // buffer exactly.
      w.start_tag(text.substr(0, 999).c_str(), 0, nullptr);
      w.write_string(text.c_str());
      w.end_tag(nullptr, 0);
      string_reader r(w.out);
      static char buf[1000];
      ASSERT_EQ(r.read_tag(buf, sizeof buf), 1) << length;
      EXPECT_EQ(std::string(buf), text.substr(0, 999)) << length;
      // With 1000 bytes of room, a 999-byte text fits whole and a 1000-byte one is cut to 999.
      ASSERT_EQ(r.read_data(buf, sizeof buf), 1) << length;
      EXPECT_EQ(std::string(buf), text.substr(0, 999)) << length;
      EXPECT_EQ(r.get_depth(), 0) << length;
    }
  }
  // No closing tag failed to match, so the long escaped tag name was stored and compared whole.
  EXPECT_FALSE(log.has("did not match")) << log.text();
}

TEST(XmlReader, IntegerForms) {
  kess_test::log_capture log;
  // read_data into an int takes an optional sign and leading digits, clamping out-of-range values
  // to INT_MAX or INT_MIN. A leading space, letters or a lone sign return 0 and leave the value at
  // 99.
  struct {
    const char* text;
    int result;
    int value;
  } cases[] = {
      {"12", 1, 12},           {"+5", 1, 5},           {"-3x", 1, -3},         {" 7", 0, 99},
      {"abc", 0, 99},          {"-", 0, 99},           {"99999999999", 1, 2147483647},
      {"-99999999999", 1, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    string_reader r(std::string("<v>") + c.text + "</v><next>");
    EXPECT_EQ(read_tag(r), "v");
    int v = 99;
    EXPECT_EQ(r.read_data(&v), c.result) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(r.get_depth(), 0) << c.text;  // the closing tag is consumed either way
  }
  // The warning quotes the rejected text, leading space included.
  string_reader r("<v> 7</v>");
  read_tag(r);
  int v = 0;
  r.read_data(&v);
  EXPECT_TRUE(log.has("Warning in kess_xml_reader::read_data(int) - got non-number' 7'."));
}

TEST(XmlReader, LongValueIsCutAndClosingTagStillRead) {
  // 20000 characters into a 10000-byte buffer keep 9999; the rest is skipped up to </v>, so the
  // sibling w still reads.
  std::string big(20000, 'q');
  string_reader r("<a><v>" + big + "</v><w>1</w></a>");
  EXPECT_EQ(read_tag(r), "a");
  EXPECT_EQ(read_tag(r), "v");
  static char buf[10000];
  ASSERT_EQ(r.read_data(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), big.substr(0, 9999));
  EXPECT_EQ(read_tag(r), "w");
  EXPECT_EQ(read_text(r), "1");
  EXPECT_EQ(read_tag(r), "<none>");
  EXPECT_EQ(r.get_depth(), 0);
}

TEST(XmlReader, UnknownEntityAndAttributeTags) {
  kess_test::log_capture log;
  // read_tag gives the tag with its attributes, and wordcmp matches its first word k. Both &quot;
  // and &#0; are kept as written and logged once each. The stack entry holds the whole tag text,
  // so </k> logs a mismatch yet still pops it.
  string_reader r("<k attr=\"1\">&quot;&#0;</k>");
  char buf[100];
  ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "k attr=\"1\"");
  EXPECT_EQ(wordcmp(buf, "K"), 1);
  EXPECT_EQ(read_text(r), "&quot;&#0;");
  EXPECT_EQ(count(log.text(), "unknown '&' conversion found?"), 2u);
  EXPECT_TRUE(log.has("popped tag 'k' did not match expected tag 'k attr=\"1\"'."));
  EXPECT_EQ(r.get_depth(), 0);
}

TEST(XmlReader, UnreadableTextEndsParentLoopAtParentsClosingTag) {
  kess_test::log_capture log;
  // The name holds a byte outside printable ASCII: its read fails and leaves
  // its closing tag unread, so the next child is read as usual and the
  // parent's closing tag pops the leftover entry, ending the parent's loop.
  string_reader r("<root><name>caf\xe9</name><x>1</x></root><after>");
  EXPECT_EQ(read_tag(r), "root");
  EXPECT_EQ(read_tag(r), "name");
  char buf[100];
  // The failed read still leaves the bytes it took in the buffer.
  EXPECT_EQ(r.read_data(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "caf\xe9");
  EXPECT_EQ(read_tag(r), "x");
  EXPECT_EQ(read_text(r), "1");
  EXPECT_EQ(read_tag(r), "<none>");  // </root> pops "name"
  EXPECT_TRUE(log.has("popped tag 'root' did not match expected tag 'name'."));
  EXPECT_EQ(read_tag(r), "after");
}

TEST(XmlReader, SkipDataSkipsNestedAndIsolatedTags) {
  // skip_data passes nested elements and a comment, stopping after </skip> with root still open.
  string_reader r("<root><skip><a><b>1</b></a><!-- c --></skip><keep>2</keep></root>");
  EXPECT_EQ(read_tag(r), "root");
  EXPECT_EQ(read_tag(r), "skip");
  r.skip_data();
  EXPECT_EQ(r.get_depth(), 1);
  EXPECT_EQ(read_tag(r), "keep");
  EXPECT_EQ(read_text(r), "2");

  // An isolated tag inside a skipped element is taken for an opening tag: the
  // skip then ends only at the parent's closing tag, swallowing the sibling.
  string_reader iso("<root><skip><e /></skip><lost>1</lost></root><after>");
  EXPECT_EQ(read_tag(iso), "root");
  EXPECT_EQ(read_tag(iso), "skip");
  iso.skip_data();
  EXPECT_EQ(iso.get_depth(), 1);  // "root" is left open
  EXPECT_EQ(read_tag(iso), "after");
}

TEST(XmlReader, TruncatedAndNullInput) {
  kess_test::log_capture log;
  // Text cut off inside an element fails with an EOF message, and nothing more is read.
  string_reader r("<root><name>abc");
  EXPECT_EQ(read_tag(r), "root");
  EXPECT_EQ(read_tag(r), "name");
  EXPECT_EQ(read_text(r), "<fail>");
  EXPECT_EQ(read_tag(r), "<none>");
  EXPECT_TRUE(log.has("got EOF before trailing bracket."));

  // A tag cut off before its > is not returned.
  string_reader cut("<root><na");
  EXPECT_EQ(read_tag(cut), "root");
  EXPECT_EQ(read_tag(cut), "<none>");
  cut.skip_data();  // ends at the end of input

  // A reader on a null handle logs at construction; every read returns 0 and leaves the int
  // untouched.
  kess_xml_file_reader none(nullptr);
  char buf[10];
  int v = 5;
  EXPECT_EQ(none.read_tag(buf, sizeof buf), 0);
  EXPECT_EQ(none.read_data(buf, sizeof buf), 0);
  EXPECT_EQ(none.read_data(&v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(log.has("Error in kess_xml_file_reader::kess_xml_file_reader(), NULL file handle."));

  // A closing tag with nothing open touches nothing.
  string_reader stray("</x><y>");
  EXPECT_EQ(read_tag(stray), "<none>");
  EXPECT_EQ(read_tag(stray), "y");
}

TEST(XmlReader, NestingIsCapped) {
  kess_test::log_capture log;
  std::string deep;
  for (int i = 0; i < 5000; i++) deep += "<d>";
  string_reader r(deep);
  int opened = 0;
  while (read_tag(r) == "d") opened++;
  EXPECT_EQ(opened, kess_xml_reader::max_depth);
  EXPECT_EQ(read_tag(r), "<none>");
  EXPECT_TRUE(log.has("nested too deeply"));

  // The skip stops there as well instead of growing without bound.
  string_reader s("<root>" + deep);
  EXPECT_EQ(read_tag(s), "root");
  s.skip_data();
  EXPECT_LE(s.get_depth(), kess_xml_reader::max_depth);
  EXPECT_EQ(read_tag(s), "<none>");
}

TEST(XmlReader, HeaderLines) {
  // check_xml_header_string accepts version and encoding in either order, an uppercase XML and
  // spaces around =. It logs a distinct message for each way a line fails.
  struct {
    const char* line;
    int result;
    const char* message;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 1, nullptr},
      {"<?XML encoding = \"x\"   version=\"1\" ?>", 1, nullptr},
      {"<?xml version=\"1.0\"?>", 0, "didn't get encoding."},
      {"<?xml encoding=\"a\"", 0, "didn't get version."},
      {"<?xml", 0, "didn't get either version or encoding."},
      {"<xml version=\"1\" encoding=\"a\"", 0, "missing opening '<?xml' tag."},
      {"<?xml version=\"1\" encoding=\"a\" standalone=\"yes\"?>", 0, "unknown tag found."},
      {"<?xml versionx=\"1\"", 0, "'version' tag found, but no version."},
      {"<?xml encoding=1", 0, "'encoding' tag found, but no opening encoding quote."},
      {"<?xml version=\"1", 0, "'version' tag found, but no closing version quote."},
  };
  for (const auto& c : cases) {
    // A fresh capture per case keeps one case's messages from satisfying another case's check.
    kess_test::log_capture log;
    string_reader r("");
    EXPECT_EQ(r.check_xml_header_string(c.line), c.result) << c.line;
    if (c.message) {
      EXPECT_TRUE(log.has(c.message)) << c.line << "\n" << log.text();
    }
  }
}

KESS_FUZZ_ENTRY(kess_xml);

TEST(XmlReader, HostileInputIsSurvived) {
  // Garbage, truncations and random documents from the dialect's own
  // alphabet must end without crashing, leaking or reading out of bounds.
  std::vector<std::string> docs = {"<<<<>>>>", "<a><b>&amp</b>", "<a>\x01\x02<", ">>>><", "<a><![CDATA[zz",
                                   "<a></b></c></d>", "<a><b><c></a>", "<?xml version=\"1\" encoding=\"", ""};
  const char alphabet[] = "<>/!&;ab01 \"=?[]CDAT\n\x01\xff";
  // A fixed seed makes the 300 documents the same on every run.
  unsigned seed = 12345;
  for (int i = 0; i < 300; i++) {
    std::string doc;
    // The length comes from the seed left by the previous document, so the first one, from seed
    // 12345, has 12345 mod 200 = 145 characters.
    const int length = int(seed % 200);
    for (int j = 0; j < length; j++) {
      // A linear congruential step, wrapping modulo 2^32 in unsigned arithmetic. Bits 16 and up
      // pick a character from the alphabet, leaving out its terminating NUL.
      seed = seed * 1103515245u + 12345u;
      doc += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    docs.push_back(doc);
  }
  for (const std::string& d : docs) {
    EXPECT_EQ(kess_fuzz::run(kess_fuzz_kess_xml, d), 0) << d;
  }
}
