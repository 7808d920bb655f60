// Description lists, their file forms and the hex dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kess_extra_desc.h"
#include "kess_string.h"
#include "log_capture.h"

namespace {

// Each text is a fresh copy made with kess_string_dup, so the record owns its own strings.
extra_desc* make(int a, int b, int c, const char* s, const char* l, const char* text_a) {
  extra_desc* r = get_extra_struct();
  r->number1 = a;
  r->number2 = b;
  r->number3 = c;
  r->s_text = kess_string_dup(s);
  r->l_text = kess_string_dup(l);
  r->a_text = kess_string_dup(text_a);
  return r;
}

// open_memstream sets data and size only once the stream is closed, so fclose must come before
// they are read; the buffer is then released with free.
std::string saved(const extra_desc* list) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  save_extra_list(f, list);
  std::fclose(f);
  std::string text(data, size);
  std::free(data);
  return text;
}

// A list with three records, the last one appended at the tail.
extra_desc* sample_list() {
  extra_desc* list = nullptr;
  add_extra_desc_to_list_tail(&list, make(1, 2, 3, "sword", "a long\ntext", "alias"));
  add_extra_desc_to_list_tail(&list, make(0, 0, 0, "only-s", nullptr, nullptr));
  add_extra_desc_to_list_tail(&list, make(0, 0, 0, nullptr, nullptr, nullptr));
  return list;
}

}  // namespace

// A record writes "#E" when a number is nonzero or when it has no text at all, so even an empty
// record leaves a line; texts follow in the order A, S, L, and the multi-line "#L" text ends with
// ';'.
TEST(ExtraDesc, RecordsStartEmptyAndSaveInTaggedForm) {
  extra_desc* blank = get_extra_struct();
  EXPECT_EQ(blank->number1 | blank->number2 | blank->number3, 0);
  EXPECT_EQ(blank->s_text, nullptr);
  EXPECT_EQ(blank->next, nullptr);
  free_extra_struct(blank);
  // free_extra_struct takes null, and a second free_string_list on the emptied list and an add
  // with null pointers do nothing.
  free_extra_struct(nullptr);

  extra_desc* list = sample_list();
  EXPECT_EQ(saved(list),
            "#E 1 2 3\n#A alias\n#S sword\n#L a long\ntext;\n"
            "#S only-s\n"
            "#E 0 0 0\n"
            "#end\n");
  EXPECT_EQ(saved(nullptr), "#end\n");
  free_string_list(&list);
  EXPECT_EQ(list, nullptr);
  free_string_list(&list);
  add_extra_desc_to_list_tail(nullptr, nullptr);
}

// copy_string_list replaces the target's records with fresh copies and returns the new head;
// copying a list onto itself keeps it, copying from its own tail keeps only the tail records, and
// copying null empties the target and returns null.
TEST(ExtraDesc, CopyKeepsOrderAndSurvivesCopyingOntoItself) {
  extra_desc* source = sample_list();
  extra_desc* copy = make(9, 9, 9, "old", nullptr, nullptr);
  EXPECT_EQ(copy_string_list(&copy, source), copy);
  EXPECT_EQ(saved(copy), saved(source));
  EXPECT_NE(copy->s_text, source->s_text);

  const std::string before = saved(source);
  copy_string_list(&source, source);
  EXPECT_EQ(saved(source), before);
  copy_string_list(&source, source->next);
  EXPECT_EQ(saved(source), "#S only-s\n#E 0 0 0\n#end\n");
  EXPECT_EQ(copy_string_list(&source, nullptr), nullptr);
  EXPECT_EQ(source, nullptr);
  free_string_list(&copy);
}

namespace {
// Reads text through a stream with the given reader.
template <class Reader>
auto load(const std::string& text, extra_desc** list, Reader reader) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  auto result = reader(f, list);
  std::fclose(f);
  return result;
}
int load_tagged(const std::string& text, extra_desc** list) { return load(text, list, fget_extra_list); }
}  // namespace

TEST(ExtraDesc, TaggedFormRoundTripAndRecordBoundaries) {
  extra_desc* list = sample_list();
  const std::string text = saved(list);
  extra_desc* loaded = make(5, 5, 5, "stale", nullptr, nullptr);
  // Loading replaces the list's earlier contents ("stale" is gone) and returns the number of
  // records read.
  EXPECT_EQ(load_tagged(text, &loaded), 3);
  EXPECT_EQ(saved(loaded), text);
  EXPECT_STREQ(loaded->l_text, "a long\ntext");

  struct {
    const char* text;
    int records;
    const char* resaved;
  } cases[] = {
      {"#E 1 2 3\n#S sword\n#L a long text;\n#end\n", 1, "#E 1 2 3\n#S sword\n#L a long text;\n#end\n"},
      {"#S one\n#S two\n#end\n", 2, "#S one\n#S two\n#end\n"},
      {"#L first;\n#A second\n#E 7 0 0\n#End\n#S ignored\n", 3, "#L first;\n#A second\n#E 7 0 0\n#end\n"},
      {"#S kept\n#X broken\n#S lost\n", 1, "#S kept\n#end\n"},
      {"", 0, "#end\n"},
  };
  // A tag that does not come later than the previous one in the order E, A, S, L starts a new
  // record ("#S one" then "#S two" gives two, "#L" then "#A" then "#E" gives three); "#End" ends
  // reading whatever its case, and an unknown tag logs an error and stops, keeping the records
  // read before it.
  for (auto& c : cases) {
    kess_test::log_capture log(1);
    EXPECT_EQ(load_tagged(c.text, &loaded), c.records) << c.text;
    EXPECT_EQ(saved(loaded), c.resaved) << c.text;
    EXPECT_EQ(log.has("Error in fget_extra_list(), invalid tag 'X' found.\n"),
              std::string(c.text).find("#X") != std::string::npos);
  }
  free_string_list(&loaded);
  free_string_list(&list);
}

// Each "#name" line opens a record whose text runs to a single '~' at line end; "~~" is kept as it
// stands, and reading stops at "#end", so later entries are never read. The lambda returns 0
// because the reader's result is not checked here.
TEST(ExtraDesc, SimpleFormReadsNamedTextsUpToEnd) {
  extra_desc* list = make(1, 1, 1, "stale", nullptr, nullptr);
  load("#greeting\nHello ~~there~\n#Farewell\nBye~\n#end\n#after\nnot read~\n", &list,
       [](FILE* f, extra_desc** l) {
         fget_user_entered_string_list(f, l);
         return 0;
       });
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->s_text, "greeting");
  EXPECT_STREQ(list->l_text, "Hello ~~there");
  ASSERT_NE(list->next, nullptr);
  EXPECT_STREQ(list->next->s_text, "Farewell");
  EXPECT_STREQ(list->next->l_text, "Bye");
  EXPECT_EQ(list->next->next, nullptr);
  free_string_list(&list);
}

// Printable bytes pass through, a newline stays a newline, and tab, 0xff and 0x7f each become '.';
// under the capture made with 1 nothing appears, even for printable text, and null data or zero
// length print nothing.
TEST(ExtraDesc, HexdumpShowsPrintableBytesOnly) {
  kess_test::log_capture log(2);
  hexdump_data("A\t\n\xff\x7f~ ", 7);
  EXPECT_EQ(log.text(), "A.\n..~ ");
  kess_test::log_capture quiet(1);
  hexdump_data("hidden", 6);
  hexdump_data(nullptr, 3);
  hexdump_data("x", 0);
  EXPECT_EQ(quiet.text(), "");
}
