// Tag data of the game server's sub-protocol, read without any window.
//
// Numbers are read word by word like atoi (leading blanks, optional sign,
// 0 for a word that is not a number), but clamped to the int range.
#include "kess_tag_parsers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "buffer.h"
#include "kess_string.h"

namespace {

struct tag_name {
  const char* name;
  kess_tag tag;
};

// Dispatch order; the button forms are tried after these.
constexpr tag_name tag_table[] = {
    {"login", kess_tag::login},       {"map", kess_tag::map},
    {"walkfail", kess_tag::walkfail}, {"dirs", kess_tag::dirs},
    {"areaname", kess_tag::areaname}, {"combat", kess_tag::combat},
    {"ncombat", kess_tag::ncombat},   {"uuid", kess_tag::uuid},
    {"enemyhp", kess_tag::enemyhp},   {"group", kess_tag::group},
    {"xpp", kess_tag::xpp},           {"event", kess_tag::event},
    {"hp", kess_tag::hp},             {"sound", kess_tag::sound},
    {"bclear", kess_tag::bclear},     {"window_create", kess_tag::window_create},
    {"append", kess_tag::append},     {"unappend", kess_tag::unappend},
    {"chdiv", kess_tag::chdiv},       {"chudiv", kess_tag::chudiv},
    {"divert", kess_tag::divert},     {"undivert", kess_tag::undivert},
    {"config", kess_tag::config},     {"skystate", kess_tag::skystate},
    {"icons", kess_tag::icons},
};

// Only space, tab and newline count as blanks; any other byte, a carriage return included, starts
// a word.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The first word of data, or null when there is none.
const char* first_word(const char* data) {
  if (!data) return nullptr;
  while (is_blank(*data)) data++;
  return *data ? data : nullptr;
}

// Accepts the 32 characters from 'A' upward, each one 5-bit digit; as a signed char, a byte above
// 127 is negative and fails.
bool is_mask_char(signed char c) { return c >= 'A' && c <= 'A' + 31; }

}  // namespace

kess_tag kess_classify_tag(const char* name, int* button) {
  if (button) *button = 0;
  if (!name) return kess_tag::none;
  for (const tag_name& t : tag_table)
    if (std::strcmp(name, t.name) == 0) return t.tag;
  // A button is "b" or "bf" followed by a positive number: "b3" gives hint_button 3, "bf12" gives
  // fkey_button 12, and "b", "b0" or "bx" give none; bytes after the digits are ignored.
  if (name[0] != 'b') return kess_tag::none;
  const bool fkey = name[1] == 'f';
  const int number = kess_tag_number(name + (fkey ? 2 : 1));
  if (number <= 0) return kess_tag::none;
  if (button) *button = number;
  return fkey ? kess_tag::fkey_button : kess_tag::hint_button;
}

// Only colorflash is matched as a leading word, and only it passes back what follows; the other
// events must equal the whole data, so trailing text makes them unknown.
kess_event kess_classify_event(const char* data, const char** rest) {
  if (rest) *rest = "";
  if (!data) return kess_event::unknown;
  if (wordcmp(data, "colorflash")) {
    const char* after = next_arg(data);
    if (rest) *rest = after ? after : "";
    return kess_event::colorflash;
  }
  if (std::strcmp(data, "tqpong") == 0) return kess_event::tqpong;
  if (std::strcmp(data, "newcreate") == 0) return kess_event::newcreate;
  if (std::strcmp(data, "logoff") == 0) return kess_event::logoff;
  return kess_event::unknown;
}

int kess_tag_number(const char* text) {
  if (!text) return 0;
  // strtol stops at the first byte that is not a digit, so "12ab" gives 12; where long is wider
  // than int, "99999999999" is clamped to INT_MAX.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

// out must hold max ints; "5 -3 x 7" with max 3 stores 5, -3 and 0 and returns 3.
int kess_tag_numbers(const char* data, int* out, int max) {
  int count = 0;
  for (const char* p = first_word(data); p && count < max; p = next_arg(p)) out[count++] = kess_tag_number(p);
  return count;
}

kess_dirs_data kess_parse_dirs(const char* data) {
  kess_dirs_data d = {-1, 0, 0, 0};
  const char* word = first_word(data);
  if (!word) return d;
  if (wordcmp(word, "on"))
    d.enable = 1;
  else if (wordcmp(word, "off"))
    d.enable = 0;
  const char* second = next_arg(word);
  if (!second) return d;
  d.mask_given = 1;
  // Two 5-bit digits, the high one first: "BC" gives 1*32 | 2 = 34, so masks span 0..1023. The
  // second byte is read only after a non-terminator, so a one-letter word fails on its '\0'.
  const signed char c0 = static_cast<signed char>(second[0]);
  const signed char c1 = c0 ? static_cast<signed char>(second[1]) : 0;
  if (is_mask_char(c0) && is_mask_char(c1)) {
    d.mask_valid = 1;
    d.mask = ((c0 - 'A') * 32) | (c1 - 'A');
  }
  return d;
}

// Returns 0 for null or empty data with percent untouched, 1 when no name follows, and 2 with name
// pointing into data: "45 goblin king" gives 45 and "goblin king"; all-blank data gives percent 0
// and 1.
int kess_parse_enemy_hp(const char* data, int* percent, const char** name) {
  *name = "";
  const char* word = first_word(data);
  if (!data || !data[0]) return 0;
  *percent = word ? kess_tag_number(word) : 0;
  const char* rest = word ? next_arg(word) : nullptr;
  if (!rest) return 1;
  *name = rest;
  return 2;
}

// Numbers that were read are stored even when fewer than six arrive, but 1 comes back only when
// all six came and one differs; "10 20" updates two fields and returns 0.
int kess_apply_hp(const char* data, int* const fields[6]) {
  int values[6];
  const int n = kess_tag_numbers(data, values, 6);
  int changed = 0;
  for (int i = 0; i < n; i++) {
    if (*fields[i] != values[i]) changed = 1;
    *fields[i] = values[i];
  }
  return n == 6 && changed;
}

// Returns -1 for no data, 0 for a percent alone (even a changed one), 2 when the name or percent
// changed, and 1 when both match: with 50 and "goblin" stored, "40 goblin" gives 2.
int kess_apply_enemy_hp(const char* data, int* percent, Buffer* name) {
  int read = 0;
  const char* new_name = "";
  const int kind = kess_parse_enemy_hp(data, &read, &new_name);
  if (kind == 0) {
    *percent = -1;
    name->clear();
    name->add("(no enemy)");
    return -1;
  }
  const int old_percent = *percent;
  *percent = read;
  if (kind == 1) return 0;
  Buffer given(new_name);
  if (std::strcmp(given.get_text(), name->get_text()) != 0) {
    *name = given;
    return 2;
  }
  return old_percent != read ? 2 : 1;
}

int kess_apply_xpp(const char* data, int values[8]) {
  int read[8] = {};
  kess_tag_numbers(data, read, 8);
  int changed = 0;
  for (int i = 0; i < 8; i++) {
    if (values[i] != read[i]) changed = 1;
    values[i] = read[i];
  }
  return changed;
}

void kess_login_name(const char* data, Buffer* out) {
  out->clear();
  out->add_line(data ? data : "");
}

// A zero send time means no ping is in flight and leaves ms alone; sent 5000000 and now 5250000
// give 250 ms, and results are clamped to 0..600000.
int kess_ping_round_trip(int64_t now_us, int64_t sent_us, int* ms) {
  if (sent_us == 0) return 0;
  int64_t elapsed = (now_us - sent_us) / 1000;
  if (elapsed < 0) elapsed = 0;
  if (elapsed > 600000) elapsed = 600000;
  *ms = int(elapsed);
  return 1;
}

// With a divert active the text always reaches the channel, and the main window too unless the
// channel window is on without duplication.
kess_text_route kess_route_text(int channel_divert_active, int channel_window_on, int channel_dupe) {
  kess_text_route r = {0, 0, 0};
  if (!channel_divert_active) {
    r.to_current = 1;
    return r;
  }
  r.to_channel = 1;
  r.to_main = !(channel_window_on && !channel_dupe);
  return r;
}
