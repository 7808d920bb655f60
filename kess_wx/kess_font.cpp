// kess_font: glyph rendering and the three shared fonts.
#include "kess_font.h"

#include <wx/dcmemory.h>
#include <wx/fontenum.h>

#include <algorithm>

kess_font* global_font = nullptr;
kess_font* global_button_small_font = nullptr;
kess_font* global_button_large_font = nullptr;
int global_font_size = 10;

kess_font::kess_font(int pointSize, wxFontFamily family, int style, wxFontWeight weight, bool underline,
                     const wxString& faceName, wxFontEncoding encoding)
    : wxFont(pointSize, family, static_cast<wxFontStyle>(style), weight, underline, faceName, encoding) {
  std::fill(std::begin(glyph), std::end(glyph), nullptr);
  rebuild_font_glyphs();
}

kess_font::~kess_font() {
  for (kess_bitmap*& g : glyph) {
    delete g;
    g = nullptr;
  }
}

// Each glyph is the one-character string drawn white on black at (0, 0) in a
// bitmap of exactly its text extent. A character with no extent gets no
// glyph, so text drawing skips it.
void kess_font::rebuild_font_glyphs() {
  kess_bitmap measure(16, 16);
  wxMemoryDC measure_dc(measure.wx_bitmap());
  measure_dc.SetFont(wx_font());
  for (int c = 32; c <= 126; c++) {
    const wxString text(static_cast<wxChar>(c));
    wxCoord w = 0, h = 0;
    measure_dc.GetTextExtent(text, &w, &h);
    kess_bitmap* fresh = nullptr;
    if (w > 0 && h > 0) {
      fresh = new kess_bitmap(w, h);
      fresh->Clear(kess_BLACK);
      wxMemoryDC dc(fresh->wx_bitmap());
      dc.SetFont(wx_font());
      dc.SetTextForeground(*wxWHITE);
      dc.SetTextBackground(*wxBLACK);
      dc.DrawText(text, 0, 0);
      dc.SelectObject(wxNullBitmap);
    }
    delete glyph[c];
    glyph[c] = fresh;
  }
  measure_dc.SelectObject(wxNullBitmap);
}

int kess_font::GetPointSize() const { return wxFont::GetPointSize(); }

void kess_font::SetPointSize(int pointSize) {
  wxFont::SetPointSize(pointSize);
  rebuild_font_glyphs();
}

void kess_font::bulk_change_font(const wxFont& f) {
  SetFaceName(f.GetFaceName());
  SetStyle(f.GetStyle());
  SetUnderlined(f.GetUnderlined());
  SetWeight(f.GetWeight());
  SetPointSize(f.GetPointSize());
}

void kess_font::GetCharacterSize(int c, int* w, int* h) const {
  const kess_bitmap* g = (c >= 32 && c <= 126) ? glyph[c] : nullptr;
  if (w) *w = g ? g->GetWidth() : 0;
  if (h) *h = g ? g->GetHeight() : 0;
}

const wxString& kess_monospace_face_name() {
  static const wxString face = wxFontEnumerator::IsValidFacename(kess_preferred_monospace_face)
                                   ? wxString(kess_preferred_monospace_face)
                                   : wxString();
  return face;
}

// The modern and teletype families name the face only as a fallback: asked
// for by family alone, the face (and with it the cell size) would follow
// whatever the machine's font configuration prefers.
void kess_create_shared_fonts() {
  const wxString& face = kess_monospace_face_name();
  if (!global_font)
    global_font = new kess_font(global_font_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                face, wxFONTENCODING_DEFAULT);
  if (!global_button_small_font)
    global_button_small_font = new kess_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                             face, wxFONTENCODING_DEFAULT);
  if (!global_button_large_font)
    global_button_large_font = new kess_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                             face, wxFONTENCODING_DEFAULT);
}
