// Picking a web address out of a line of text around a clicked character.
#pragma once

#include "buffer.h"

// Finds the address that covers the character at index `pos` of `line`.
// Returns 1 and appends the address to `out` (pass an empty buffer), storing
// the indexes of its first and last character (inclusive) in *start and *end.
// Returns 0 when the character is not part of an address; `out` may then hold
// a rejected candidate. Mail addresses and dotted words that do not end in a
// plausible domain are refused unless a scheme or "www." is written out.
int kess_extract_url_from_string(Buffer& out, const char* line, int pos, int* start, int* end);
