// The data of the server's tags, read without any window: which handler a tag
// name reaches, the numbers of "hp", "enemyhp" and "xpp", the exit mask of
// "dirs", the "event" words, the round trip of "tqpong", and where server
// text goes. The main frame applies the results to its panels.
#pragma once

#include <cstdint>

class Buffer;

// Tag handlers in dispatch order.
enum class kess_tag {
  login, map, walkfail, dirs, areaname, combat, ncombat, uuid, enemyhp, group, xpp, event, hp, sound, bclear,
  window_create, append, unappend, chdiv, chudiv, divert, undivert, config, skystate, icons,
  fkey_button,  // 'b', 'f' and a number above 0 ("bf3")
  hint_button,  // 'b' and a number above 0 ("b7")
  none,         // no handler
};

// The handler of a tag name (exact, case-sensitive). For the two button
// forms *button gets the number after the prefix.
kess_tag kess_classify_tag(const char* name, int* button);

enum class kess_event { colorflash, tqpong, newcreate, logoff, unknown };
// The event of an "event" tag; for "colorflash" *rest is what follows its word.
kess_event kess_classify_event(const char* data, const char** rest);

// The decimal number at the start of text (blanks skipped, optional sign; 0
// when there is none), clamped to the int range.
int kess_tag_number(const char* text);

// Reads up to max numbers word by word (words separated by blanks, tabs or
// line feeds); returns how many words there were.
int kess_tag_numbers(const char* data, int* out, int max);

// "dirs": a word "on" or "off", then optionally the exit mask as the first
// two characters of a second word, each in 'A'..'`' (5 bits: the first
// carries southwest..down, the second north..south).
struct kess_dirs_data {
  int enable;      // 1 "on", 0 "off", -1 any other word
  int mask_given;  // a second word is there
  int mask_valid;  // ... and its first two characters are mask characters
  int mask;
};
kess_dirs_data kess_parse_dirs(const char* data);

// "hp": up to six numbers into *fields[0..5] in order, stopping at the first
// missing one. Returns 1 when all six were given and any of them changed.
int kess_apply_hp(const char* data, int* const fields[6]);

// "enemyhp" into the stored percent and name. Returns -1 for empty data (no
// enemy: percent -1, name "(no enemy)"), 0 when only a percent was given (it
// is stored), 1 with a name and nothing changed, 2 with a name when the name
// or the percent changed.
int kess_apply_enemy_hp(const char* data, int* percent, Buffer* name);

// "enemyhp": 0 for empty data, 1 when only the percent is there, 2 with a
// name (everything after the first word and its blanks, to the end).
int kess_parse_enemy_hp(const char* data, int* percent, const char** name);

// "xpp": up to eight numbers into the places of values in order, the rest 0.
// Returns 1 when any place changed.
int kess_apply_xpp(const char* data, int values[8]);

// "login": the part of the data before the first line feed, at most 5999
// characters.
void kess_login_name(const char* data, Buffer* out);

// "tqpong": the round trip in whole milliseconds, clamped to 0..600000.
// Returns 0 when no ping is outstanding (sent_us is 0).
int kess_ping_round_trip(int64_t now_us, int64_t sent_us, int* ms);

// Where a run of server text goes.
struct kess_text_route {
  int to_channel;  // the channel window's diverted channel
  int to_main;     // the main display (not a selected popup)
  int to_current;  // the current display: the main one or the selected popup
};
kess_text_route kess_route_text(int channel_divert_active, int channel_window_on, int channel_dupe);
