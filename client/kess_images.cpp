// Built-in pictures, border styles, clipboard text and the layout trace.
#include "kess_images.h"

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/window.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kess_bitmap.h"
#include "kess_debug_log.h"
#include "kess_transparent_window.h"
#include "kess_wx_unicode.h"

// These stay null until construct_all_images fills them.
kess_bitmap* embermoor_logo_bitmap = nullptr;
kess_bitmap* lock_bitmap = nullptr;
kess_bitmap* icon_bitmaps[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

// Decodes PNG bytes held in memory into a newly allocated kess_bitmap.
kess_bitmap* decode_png(const unsigned char* data, int size) {
  wxMemoryInputStream stream(data, static_cast<size_t>(size));
  wxImage image;
  image.LoadFile(stream, wxBITMAP_TYPE_PNG);
  return new kess_bitmap(image);
}

}  // namespace

void construct_all_images() {
  embermoor_logo_bitmap =
      decode_png(embermoor_text_transparent_white_png, embermoor_text_transparent_white_png_size);
  lock_bitmap = decode_png(lock_png, lock_png_size);
  for (kess_bitmap*& icon : icon_bitmaps) icon = nullptr;
  icon_bitmaps[0] = decode_png(unwield_png, unwield_png_size);
  icon_bitmaps[1] = decode_png(sleep_png, sleep_png_size);
  icon_bitmaps[2] = decode_png(burn2_png, burn2_png_size);
  icon_bitmaps[3] = decode_png(shock2_png, shock2_png_size);
  icon_bitmaps[4] = decode_png(sicken2_png, sicken2_png_size);
}

// The four edges stop short of the corners, and the corners are then set black, which gives the
// frame clipped corners.
void draw_thin_border(kess_bitmap& b, const kess_color& c, int w, int h) {
  b.DrawLine(0, 1, 0, h - 1, c);
  b.DrawLine(1, 0, w - 1, 0, c);
  b.DrawLine(w - 1, 1, w - 1, h - 1, c);
  b.DrawLine(1, h - 1, w - 1, h - 1, c);
  const kess_color black(0, 0, 0);
  b.DrawPixel(0, 0, black);
  b.DrawPixel(w - 1, 0, black);
  b.DrawPixel(0, h - 1, black);
  b.DrawPixel(w - 1, h - 1, black);
}

// sides is a mask: 1 top, 2 right, 4 bottom, 8 left, and 15 draws all four. The left and right
// edges are two pixels wide. Without a colour the inner left column is grey and everything else is
// white.
void draw_strong_border(kess_bitmap& b, int w, int h, int sides, const kess_color* c) {
  const kess_color main_colour = c ? *c : kess_color(255, 255, 255);
  const kess_color left_inner = c ? *c : kess_color(128, 128, 128);
  if (sides & 8) {
    b.DrawLine(0, 0, 0, h, main_colour);
    b.DrawLine(1, 0, 1, h, left_inner);
  }
  if (sides & 2) {
    b.DrawLine(w - 1, 0, w - 1, h, main_colour);
    b.DrawLine(w - 2, 0, w - 2, h, main_colour);
  }
  if (sides & 1) b.DrawLine(0, 0, w, 0, main_colour);
  if (sides & 4) b.DrawLine(0, h - 1, w, h - 1, main_colour);
}

void set_clipboard_data(wxString& text) {
  // Text passes through wx_unicode_destroy before it reaches the clipboard, and a failure to open
  // the clipboard is only logged.
  const wxString converted = wx_unicode_destroy(text);
  wxLogNull quiet;  // the toolkit's own messages stay off while the clipboard is open
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(converted));
    wxTheClipboard->Close();
  } else {
    KESS_LOG(2, "Error in set_clipboard_data(), unable to open clipboard.\n");
  }
}

namespace {

// The bytes of one clipboard format exactly as its owner offers them.
class clipboard_bytes : public wxDataObjectSimple {
 public:
  // The using declarations keep the base class overloads visible next to the overrides below.
  explicit clipboard_bytes(const wxDataFormat& format) : wxDataObjectSimple(format) {}
  using wxDataObjectSimple::GetDataHere;
  using wxDataObjectSimple::GetDataSize;
  using wxDataObjectSimple::SetData;
  size_t GetDataSize() const override { return bytes.size(); }
  bool GetDataHere(void* buf) const override {
    if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
    return true;
  }
  bool SetData(size_t len, const void* buf) override {
    bytes.assign(static_cast<const char*>(buf), len);
    return true;
  }
  std::string bytes;
};

// Text from another program: UTF-8 when the bytes are valid UTF-8, otherwise
// Latin-1, whose bytes 128 to 159 the 8-bit conversion then reads with their
// Windows-1252 meanings.
wxString clipboard_text(const std::string& bytes) {
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  // FromUTF8 yields an empty string for bytes that are not valid UTF-8, and that triggers the
  // Latin-1 reading.
  if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return text;
}

}  // namespace

// Programs offer text as UTF-8, as 8-bit text, or both: the UTF-8 form is
// taken first; 8-bit text may hold Latin-1 or UTF-8 bytes.
int get_clipboard_data(wxString& out) {
  wxLogNull quiet;
  if (!wxTheClipboard->Open()) {
    KESS_LOG(2, "Error in get_clipboard_data(), unable to open clipboard.\n");
    return 0;
  }
  // The UTF-8 form is tried before 8-bit text, and the clipboard is closed on every return path.
  for (const wxDataFormatId id : {wxDF_UNICODETEXT, wxDF_TEXT}) {
    clipboard_bytes data{wxDataFormat(id)};
    if (wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data)) {
      wxTheClipboard->Close();
      out = wx_unicode_destroy(clipboard_text(data.bytes));
      return 1;
    }
  }
  wxTheClipboard->Close();
  return 0;
}

namespace {

// The indent grows by three spaces for each start that has not yet been matched by its end.
int resize_debug_depth = 0;

void resize_debug_print(const char* label, int end, int width, int height) {
  // Flushing every stream before and after keeps these lines in order with other output.
  std::fflush(nullptr);
  if (!end) {
    // A start prints at the current depth and then indents; an end unindents first, so each
    // matching pair lines up.
    if (resize_debug_depth > 0) std::printf("%*s", resize_debug_depth, "");
    std::printf("%s - start %4d, %4d\n", label, width, height);
    resize_debug_depth += 3;
  } else {
    resize_debug_depth -= 3;
    if (resize_debug_depth > 0) std::printf("%*s", resize_debug_depth, "");
    std::printf("%s - end   %4d, %4d\n", label, width, height);
  }
  if (resize_debug_depth < 0) std::printf("Error in resize_debug_function(), negative depth %d?\n", resize_debug_depth);
  std::fflush(nullptr);
}

}  // namespace

void resize_debug_function(const char* label, int end, wxWindow* w) {
  // A null window is reported as size 0 by 0.
  const wxSize size = w ? w->GetSize() : wxSize(0, 0);
  resize_debug_print(label, end, size.GetWidth(), size.GetHeight());
}

void resize_debug_function(const char* label, int end, kess_transparent_window* t) {
  resize_debug_print(label, end, t ? t->width : 0, t ? t->height : 0);
}
