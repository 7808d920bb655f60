// Wide GUI text to the 8-bit text the client sends, stores and logs.
//
// A wide string is encoded as UTF-8, decoded again glyph by glyph, and each
// code point is written as printable ASCII: TAB, LF and CR pass, other control
// characters become "." (17 "-", 18 and 19 a double quote, 20 and 21 "'"),
// common Latin letters, punctuation and symbols are transliterated ("e" for
// an accented e, "ss", "EU" for the euro sign), and any other code point is
// named by its number in brackets, e.g. "[127]".
#pragma once

#include <wx/string.h>

#include "buffer.h"

// Appends the 8-bit form of in to out (not emptied first); overlong output is
// cut where the buffer fills.
void wx_utf8_buffer_print(const wxString& in, Buffer& out);
// The same, appending to a wide string without a length limit.
void wx_utf8_buffer_print(const wxString& in, wxString& out);
// A new wide string holding the 8-bit form of in.
wxString wx_unicode_destroy(const wxString& in);

// Decodes one UTF-8 sequence at p into *glyph and returns the address after
// the bytes it used, or null at the terminating NUL. A truncated sequence
// yields the value built so far and uses only the bytes that belong to it;
// a stray continuation byte yields its low six bits; 0xF8..0xFF yield '.'.
const char* utf8_extract_glyph(const char* p, int* glyph);
