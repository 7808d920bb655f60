// Built-in pictures, the two border styles, clipboard text and a layout trace.
#pragma once

#include <wx/string.h>

class kess_bitmap;
class wxWindow;
class kess_transparent_window;
struct kess_color;

// PNG files built into the program (see tools/make_embedded_images.py).
extern const unsigned char embermoor_text_transparent_white_png[];
extern const int embermoor_text_transparent_white_png_size;
extern const unsigned char lock_png[];
extern const int lock_png_size;
extern const unsigned char unwield_png[];
extern const int unwield_png_size;
extern const unsigned char sleep_png[];
extern const int sleep_png_size;
extern const unsigned char burn2_png[];
extern const int burn2_png_size;
extern const unsigned char shock2_png[];
extern const int shock2_png_size;
extern const unsigned char sicken2_png[];
extern const int sicken2_png_size;

// Decoded once at start-up and kept for the whole run.
extern kess_bitmap* embermoor_logo_bitmap;
extern kess_bitmap* lock_bitmap;
// Status icons: not wielding, asleep, burning hands, shocking grasp, sickening touch.
extern kess_bitmap* icon_bitmaps[5];

// Decodes every built-in picture; needs the toolkit's PNG handler.
void construct_all_images();

// A one-pixel frame in c with black corner pixels.
void draw_thin_border(kess_bitmap& b, const kess_color& c, int w, int h);
// A heavier frame on the sides given by bits 8 left, 2 right, 1 top, 4 bottom;
// c null draws white with a grey inner left column.
void draw_strong_border(kess_bitmap& b, int w, int h, int sides, const kess_color* c);

// Puts text on the system clipboard in 8-bit form.
void set_clipboard_data(wxString& text);
// Reads plain text from the clipboard into out (8-bit form); 1 on success.
int get_clipboard_data(wxString& out);

// Traces one step of a nested layout on standard output.
void resize_debug_function(const char* label, int end, wxWindow* w);
void resize_debug_function(const char* label, int end, kess_transparent_window* t);
