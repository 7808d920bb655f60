// Manifest lines, the local manifest file, the exclude list and the name check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "kess_manifest.h"
#include "log_capture.h"
#include "temp_home.h"

namespace {

using kess_test::read_file;
using kess_test::write_file;

// Walks the list through next and joins the names, each followed by "|", so order, an empty list
// ("") and trailing blanks all show in one string: entries "one" and "two words " give "one|two
// words |".
std::string names_of(const rbq_file_manifest_entry* e) {
  std::string out;
  for (; e; e = e->next) out += std::string(e->name) + "|";
  return out;
}

// The exact text save_file puts before the records; the whole-file comparisons below expect it, so
// a change to the written header must be made here too.
const std::string header =
    "# This is an automatically generated file - do not modify\n"
    "# It contains a list of the files currently managed by the\n"
    "# updater.  Changing or deleting it may cause your next\n"
    "# update to download far more things than it needs.\n"
    "\n";

// Each row feeds one line to parse_manifest_entry. Records, comments and blank lines return 1, and
// malformed lines return 0. Leading blanks and tabs are skipped. The name is the rest of the line
// as it stands, with any '#', blanks or CR. The size takes a leading number: "+" alone gives 0,
// and overflow clamps to INT_MAX or INT_MIN, while "-" alone is refused. The hash needs ten
// characters, and an "A" within those ten fails though "XYZ" after them passes.
TEST(ManifestLine, ParsesFieldsCommentsAndRejectsMalformedLines) {
  struct row {
    std::string line;
    int result;          // parse result
    bool record;         // a record is made
    std::string hash;    // when a record
    int size;
    std::string name;
    std::string message;  // when malformed: part of the first notice
  };
  const std::string bad_hash = "bad or missing hash field for line:";
  const std::string bad_size = "bad or missing file size for line:";
  const std::string no_name = "missing file name for line:";
  const std::vector<row> rows = {
      {"0123456789abcdef 1234 sounds/door open.ogg", 1, true, "0123456789abcdef", 1234, "sounds/door open.ogg", ""},
      {" \t0123456789abcdef\t1234\tsounds/door open.ogg", 1, true, "0123456789abcdef", 1234, "sounds/door open.ogg", ""},
      {"0123456789 7 a", 1, true, "0123456789", 7, "a", ""},
      {"0123456789XYZ 7 a", 1, true, "0123456789XYZ", 7, "a", ""},
      {"0123456789 7 name#with  trailing  ", 1, true, "0123456789", 7, "name#with  trailing  ", ""},
      {"0123456789 7 crlf\r", 1, true, "0123456789", 7, "crlf\r", ""},
      {"0123456789 + a", 1, true, "0123456789", 0, "a", ""},
      {"0123456789 -5 a", 1, true, "0123456789", -5, "a", ""},
      {"0123456789 12abc a", 1, true, "0123456789", 12, "a", ""},
      {"0123456789 99999999999999 a", 1, true, "0123456789", INT_MAX, "a", ""},
      {"0123456789 -99999999999999 a", 1, true, "0123456789", INT_MIN, "a", ""},
      {"   # a comment", 1, false, "", 0, "", ""},
      {"   ", 1, false, "", 0, "", ""},
      {"", 1, false, "", 0, "", ""},
      {"01234567A9abcdef 5 a", 0, false, "", 0, "", bad_hash},
      {"012345678 5 a", 0, false, "", 0, "", bad_hash},
      {"0123456789abcdef 5", 0, false, "", 0, "", no_name},
      {"0123456789abcdef 5   ", 0, false, "", 0, "", no_name},
      {"0123456789abcdef size a", 0, false, "", 0, "", bad_size},
      {"0123456789abcdef - a", 0, false, "", 0, "", bad_size},
  };
  for (const row& r : rows) {
    kess_test::log_capture log(1);
    // A non-null dummy, so the check below proves the parser writes nullptr for comments, blank
    // lines and malformed lines instead of leaving the slot as it was.
    rbq_file_manifest_entry* e = reinterpret_cast<rbq_file_manifest_entry*>(1);
    EXPECT_EQ(parse_manifest_entry("downloaded data", r.line.c_str(), &e), r.result) << r.line;
    ASSERT_EQ(e != nullptr, r.record) << r.line;
    if (e) {
      EXPECT_EQ(e->hash, r.hash);
      EXPECT_EQ(e->size, r.size);
      EXPECT_EQ(e->name, r.name);
      delete e;
    }
    // Malformed rows must log the notice prefixed with the source name given to the parser; every
    // other row must log nothing at all.
    if (!r.message.empty()) {
      EXPECT_TRUE(log.has("Syntax error in downloaded data - " + r.message)) << log.text();
    } else {
      EXPECT_EQ(log.text(), "") << r.line;
    }
  }
}

// A line carrying a terminal escape sequence and 5000 more bytes: the notice shows ESC as the text
// \x1b, holds no raw ESC, is one line (its first newline is its last byte) and stays under 600
// bytes.
TEST(ManifestLine, HostileLineIsLoggedEscapedAndCapped) {
  kess_test::log_capture log(1);
  const std::string line = "zz\x1b[31m" + std::string(5000, 'q');
  rbq_file_manifest_entry* e = nullptr;
  EXPECT_EQ(parse_manifest_entry("downloaded data", line.c_str(), &e), 0);
  EXPECT_TRUE(log.has("bad or missing hash field for line: 'zz\\x1b[31mqqq")) << log.text();
  EXPECT_FALSE(log.has("\x1b"));
  EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << "one line";
  EXPECT_LT(log.text().size(), 600u);
}

// A 7000-character hash still parses: it is cut to rbq_max_hash_length characters and the fields
// after it are still found, so the name is "x".
TEST(ManifestLine, OverlongHashIsCut) {
  const std::string line = std::string(7000, 'a') + " 1 x";
  rbq_file_manifest_entry* e = nullptr;
  ASSERT_EQ(parse_manifest_entry("file manifest", line.c_str(), &e), 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->hash).size(), size_t(rbq_max_hash_length));
  EXPECT_STREQ(e->name, "x");
  delete e;
}

// A null result accepts a name and any non-null result refuses it. Dots inside a component, a
// leading dot, "customs/", "tmpfile" and the updater's own file names below a folder all pass.
// Refused are empty and absolute names, "." or ".." components, backslashes, control bytes, DEL,
// anything under "custom/" or "tmp/", and those own names at the top level.
TEST(ManifestName, ContainsNamesToTheSoundPackFolder) {
  const std::vector<std::string> allowed = {"a.ogg", "sounds/door open.ogg", "a/b/c.ogg", ".hidden", "x..y/z",
                                            "customs/a.ogg", "tmpfile", "sub/update_manifest.lst"};
  for (const std::string& n : allowed) EXPECT_EQ(rbq_manifest_name_refusal(n.c_str()), nullptr) << n;
  const std::vector<std::string> refused = {"",        "/etc/passwd", "../x",        "a/../../x", "a/..",
                                            "./a",     "a/./b",       "a\\..\\b",    "a\r",       "a\x01b",
                                            "a\x7f",   "custom/a.ogg", "tmp/update.tmp", "update_manifest.lst",
                                            "update_exclude.lst", "download.lck", ".", ".."};
  for (const std::string& n : refused) EXPECT_NE(rbq_manifest_name_refusal(n.c_str()), nullptr) << n;
}

class ManifestFile : public ::testing::Test {
 protected:
  kess_test::temp_home home;
  std::string path = home.path() + "/update_manifest.lst";
};

TEST_F(ManifestFile, SavesTheHeaderAndAlignedRecordsAndReadsThemBack) {
  const std::string h = "0123456789abcdef0123";
  {
    rbq_file_manifest m;
    rbq_file_manifest_entry e;
    e.name = "a/b";
    e.hash = h.c_str();
    e.size = 42;
    m.update_entry(&e);
    // Cleared before e leaves scope because they point at a literal and at h, not at storage of
    // the entry's own; every stack entry in these tests ends this way.
    e.name = e.hash = nullptr;
    ASSERT_EQ(m.save_file(path.c_str()), 1);
  }
  // A record line is the hash, a blank, the size right-aligned in ten columns, a blank and the
  // name: 42 becomes eight spaces and "42" after the separating blank.
  EXPECT_EQ(read_file(path), header + h + "         42 a/b\n");
  struct stat st;
  EXPECT_NE(::stat((path + ".tmp").c_str(), &st), 0);

  // A file with CRLF line ends, blanks in names and comments reads back in
  // order; new names go first when the list is saved again.
  write_file(path, header + h + " 1 one\r\n# note\r\n" + h + "  22 two words \n");
  rbq_file_manifest m;
  // Only records are counted, so the comment leaves 2; the CR of a CRLF end is dropped here
  // ("one", not "one\r"), while the trailing blank of "two words " is kept.
  ASSERT_EQ(m.load_file(path.c_str()), 2);
  EXPECT_EQ(names_of(m.entries), "one|two words |");
  rbq_file_manifest_entry probe;
  probe.name = "two words ";
  ASSERT_NE(m.get(&probe), nullptr);
  EXPECT_EQ(m.get(&probe)->size, 22);
  probe.name = "two words";
  EXPECT_EQ(m.get(&probe), nullptr);
  probe.name = "three";
  probe.hash = h.c_str();
  probe.size = 3;
  // "three" is new and "one" is already listed: the new record goes to the front and the changed
  // one keeps its place with its new size, as the saved order three, one, two words shows.
  m.update_entry(&probe);
  probe.name = "one";
  probe.size = 11;
  m.update_entry(&probe);
  probe.name = probe.hash = nullptr;
  ASSERT_EQ(m.save_file(path.c_str()), 1);
  EXPECT_EQ(read_file(path), header + h + "          3 three\n" + h + "         11 one\n" + h + "         22 two words \n");
}

// Four folders of 250 characters and a file: a name of about 1,000 bytes,
// which ext4 holds.
std::string long_name() {
  // Four components of 250 characters plus a slash, then "long name.ogg": 4 × 251 + 13 = 1017
  // bytes, the size given to the record below.
  std::string name;
  for (char c : {'k', 'l', 'm', 'n'}) name += std::string(250, c) + "/";
  return name + "long name.ogg";
}

// Every record the manifest keeps reads back whole and without a warning,
// up to the longest line it writes; a record whose line would be longer is
// refused once, with a note, and never written.
TEST_F(ManifestFile, ReadsBackEveryLineItWrites) {
  const std::string h = "0123456789abcdef0123";
  // A line is the hash, a blank, the size in ten columns, a blank, the name.
  const int fixed = 12;
  // The fixed part is a blank, ten size columns and a blank, 12 bytes; the name is
  // rbq_max_manifest_line − 12 − 20 − 4 characters plus ".ogg", so hash + 12 + name is exactly
  // rbq_max_manifest_line.
  const std::string at_limit = std::string(rbq_max_manifest_line - fixed - int(h.size()) - 4, 'z') + ".ogg";
  const std::string long_hash = h + std::string(3000, 'f');
  struct record {
    std::string hash;
    int size;
    std::string name;
  };
  const std::vector<record> kept = {
      {h, 1017, long_name()},
      {h, 42, at_limit},
      {long_hash, -2147483647 - 1, std::string(rbq_max_manifest_line - fixed - 1 - int(long_hash.size()), 'w')},
  };
  rbq_file_manifest m;
  {
    kess_test::log_capture log(3);
    for (const record& r : kept) {
      rbq_file_manifest_entry e;
      e.hash = r.hash.c_str();
      e.name = r.name.c_str();
      e.size = r.size;
      EXPECT_EQ(m.update_entry(&e), 1) << r.name.size();
      e.name = e.hash = nullptr;
    }
    EXPECT_EQ(log.text(), "");
  }
  {
    // One byte more than the longest line, with a byte the note escapes.
    kess_test::log_capture log(3);
    // update_entry returns 0 and stores nothing under this name; its note says "not recorded",
    // shows ESC as \x1b and stays under 600 bytes.
    const std::string name = "\x1b" + at_limit;
    rbq_file_manifest_entry e;
    e.hash = h.c_str();
    e.name = name.c_str();
    e.size = 42;
    EXPECT_EQ(m.update_entry(&e), 0);
    EXPECT_EQ(m.get(&e), nullptr);
    e.name = e.hash = nullptr;
    const std::string note = log.text();
    EXPECT_NE(note.find("not recorded"), std::string::npos) << note;
    EXPECT_NE(note.find("\\x1bzzz"), std::string::npos) << note;
    EXPECT_EQ(note.find('\x1b'), std::string::npos);
    EXPECT_LT(note.size(), 600u);
  }
  kess_test::log_capture log(3);
  ASSERT_EQ(m.save_file(path.c_str()), 1);

  rbq_file_manifest back;
  ASSERT_EQ(back.load_file(path.c_str()), int(kept.size()));
  EXPECT_EQ(log.text(), "");
  const rbq_file_manifest_entry* e = back.entries;
  // Walked in reverse because each new name went to the front, so the list loads back last-added
  // first.
  for (auto r = kept.rbegin(); r != kept.rend(); ++r, e = e->next) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, r->name);
    EXPECT_EQ(e->hash, r->hash);
    EXPECT_EQ(e->size, r->size);
  }
  size_t longest = 0;
  const std::string text = read_file(path);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    longest = std::max(longest, end - start);
  // The longest saved line is exactly rbq_max_manifest_line, so the at-limit records were written
  // whole.
  EXPECT_EQ(longest, size_t(rbq_max_manifest_line));
}

// Only a hand-edited file holds a line that the manifest would write back
// longer than it reads (a short size field, or a line longer than any it
// writes): such a record is dropped with a note, the others are kept.
TEST_F(ManifestFile, DropsALoadedRecordItCouldNotWriteBack) {
  const std::string h = "0123456789abcdef0123";
  // 20 + 3 + (max − 23) bytes is exactly the maximum as read, but written back with a ten-column
  // size it would be 20 + 12 + (max − 23), nine bytes over.
  const std::string short_size = h + " 1 " + std::string(rbq_max_manifest_line - 23, 'a');
  const std::string overlong = h + "         1 " + std::string(rbq_max_manifest_line, 'b');
  write_file(path, short_size + "\n" + overlong + "\n" + h + " 2 kept\n");
  kess_test::log_capture log(3);
  rbq_file_manifest m;
  ASSERT_EQ(m.load_file(path.c_str()), 1);
  EXPECT_EQ(names_of(m.entries), "kept|");
  const std::string notes = log.text();
  EXPECT_NE(notes.find("file 'aaaa"), std::string::npos) << notes.substr(0, 2000);
  EXPECT_NE(notes.find("file 'bbbb"), std::string::npos) << notes.substr(0, 2000);
  EXPECT_NE(notes.find("not recorded"), notes.rfind("not recorded"));
}

TEST_F(ManifestFile, MalformedOrMissingFilesAndShortHashes) {
  rbq_file_manifest missing;
  EXPECT_EQ(missing.load_file((home.path() + "/none").c_str()), -1);

  write_file(path, "0123456789 1 kept\nnot a line\n0123456789 2 after\n");
  rbq_file_manifest m;
  kess_test::log_capture log(1);
  // A malformed line also gives -1: the record before it is kept and loading stops there, so
  // "after" is never read.
  EXPECT_EQ(m.load_file(path.c_str()), -1);
  EXPECT_EQ(names_of(m.entries), "kept|");
  EXPECT_TRUE(log.has("Syntax error in file manifest - bad or missing hash field for line:"));

  // A short hash is reported and kept.
  ASSERT_EQ(m.save_file(path.c_str()), 1);
  // save_file logs the 10-character hash as short but still writes the record, with its size in
  // the same ten columns.
  EXPECT_TRUE(log.has("file 'kept' had short hash len of 10."));
  EXPECT_EQ(read_file(path), header + "0123456789          1 kept\n");
}

TEST_F(ManifestFile, AFailedSaveKeepsTheOldFile) {
  rbq_file_manifest m;
  rbq_file_manifest_entry e;
  e.name = "a";
  e.hash = "0123456789abcdef0123";
  m.update_entry(&e);
  e.name = e.hash = nullptr;
  kess_test::log_capture log(1);
  EXPECT_EQ(m.save_file((home.path() + "/no/such/dir/m.lst").c_str()), 0);
  EXPECT_TRUE(log.has("Error in rbq_file_manifest::save_file() - unable to save file '"));
  // The temporary file's place is taken: the old manifest stays as it was.
  write_file(path, "old");
  ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0700), 0);
  EXPECT_EQ(m.save_file(path.c_str()), 0);
  EXPECT_EQ(read_file(path), "old");
}

TEST_F(ManifestFile, DropsRecordsWhoseFileIsGone) {
  const std::string dir = home.path() + "/pack";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir + "/now a dir").c_str(), 0700), 0);
  write_file(dir + "/sub/here.ogg", "x");
  write_file(path, "0123456789 1 sub/here.ogg\n0123456789 1 gone.ogg\n0123456789 1 now a dir\n");
  rbq_file_manifest m;
  ASSERT_EQ(m.load_file(path.c_str()), 3);
  // The records for the missing file and for the directory both go, leaving only the regular file;
  // the call returns 1 here and 0 on an empty manifest.
  EXPECT_EQ(m.remove_entries_for_deleted_files(dir.c_str()), 1);
  EXPECT_EQ(names_of(m.entries), "sub/here.ogg|");
  rbq_file_manifest_entry probe;
  probe.name = "gone.ogg";
  EXPECT_EQ(m.get(&probe), nullptr);
  probe.name = nullptr;
  rbq_file_manifest empty;
  EXPECT_EQ(empty.remove_entries_for_deleted_files(dir.c_str()), 0);
}

TEST_F(ManifestFile, ExcludeListMatchesWholeNamesOnly) {
  EXPECT_EQ(rbq_exclude_manifest().load_file((home.path() + "/none").c_str()), -1);
  const std::string list = home.path() + "/update_exclude.lst";
  const std::string long_one = long_name(), longest(rbq_max_manifest_line, 'x');
  // Five names are kept. Leading blanks are skipped, and comment, empty and blank-only lines are
  // not counted. A CRLF end loses only its CR, so "trailing.ogg " keeps its blank. Names of 1017
  // bytes and of the full line length both load.
  write_file(list, "  music/theme.ogg\n# comment\n\n\t\ntrailing.ogg \r\nwin.ogg\r\n" + long_one + "\n" + longest + "\n");
  rbq_exclude_manifest x;
  ASSERT_EQ(x.load_file(list.c_str()), 5);
  struct row {
    const char* name;
    int listed;
  };
  for (const row& r : {row{"music/theme.ogg", 1}, row{"trailing.ogg", 0}, row{"trailing.ogg ", 1}, row{"win.ogg", 1},
                       row{"music/Theme.ogg", 0}, row{"# comment", 0}, row{long_one.c_str(), 1},
                       row{longest.c_str(), 1}}) {
    rbq_file_manifest_entry e;
    e.name = r.name;
    // contains returns 1 for an exact match and 0 otherwise: the case differs for Theme, the blank
    // differs for trailing.ogg, and a comment line is never listed.
    EXPECT_EQ(x.contains(&e), r.listed) << r.name;
    e.name = nullptr;
  }
}

}  // namespace
