// Server text through the real main frame into the main output window, checked
// on the pixels the window shows on the (virtual) screen: the coloured words
// appear in their colours at their places.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>
#include <string>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "temp_home.h"

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Colours {
  int reddish = 0, greenish = 0, greyish = 0, other_lit = 0;
};

// Counts the lit pixels of a rectangle of the screenshot by hue.
Colours count(const wxImage& shot, int x0, int y0, int w, int h) {
  Colours c;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) {
      if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight()) continue;
      const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
      if (r < 60 && g < 60 && b < 60) continue;
      if (r > 90 && g < 40 && b < 40)
        c.reddish++;
      else if (g > 90 && r < 40 && b < 40)
        c.greenish++;
      else if (r > 60 && r == g && g == b)
        c.greyish++;
      else
        c.other_lit++;
    }
  return c;
}

// The window's pixels read back from the X server's screen.
wxImage screenshot(wxWindow* w) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return wxImage();
  const wxPoint at = w->GetScreenPosition();
  const wxSize size = w->GetClientSize();
  XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, static_cast<unsigned>(size.GetWidth()),
                            static_cast<unsigned>(size.GetHeight()), AllPlanes, ZPixmap);
  wxImage out;
  if (image) {
    out.Create(size.GetWidth(), size.GetHeight());
    for (int y = 0; y < size.GetHeight(); y++)
      for (int x = 0; x < size.GetWidth(); x++) {
        const unsigned long p = XGetPixel(image, x, y);
        out.SetRGB(x, y, static_cast<unsigned char>((p >> 16) & 255), static_cast<unsigned char>((p >> 8) & 255),
                   static_cast<unsigned char>(p & 255));
      }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return out;
}

TEST(TerminalEndToEnd, ServerColoursShowOnScreenWhereTheWordsAre) {
  kess_test::temp_home home;
  kess_test::trust_test_ca();
  ASSERT_EQ(kess_ssl_startup(), 1);
  kess_test::script s;
  s.expect("\n").send("\x1b[31mRED\x1b[0m plain \x1b[32mGREEN\r\nnext line\r\n").hold();
  kess_test::server_options options;
  options.tls = true;
  kess_test::script_server server(s, options);
  kess_test::use_test_game_server(server.port());

  if (!global_font) kess_create_shared_fonts();  // as the boot does before the frame
  kess_mw* frame = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
  frame->Show();
  kess_textctrl* text = frame->main_display->text;
  ASSERT_TRUE(kess_test::pump_until(
      [&] { return text->get_all_text().find("next line\n") != std::string::npos; }, 8000))
      << text->get_all_text();
  kess_test::pump_events(300);  // let the view paint

  // The line holding the coloured words, counted back from the anchor line at the bottom.
  int line = -1;
  for (int i = 0; i <= text->get_last_line(); i++)
    if (text->get_line_text(i) == "RED plain GREEN") line = i;
  ASSERT_GE(line, 0) << text->get_all_text();
  const int lh = text->get_line_height();
  const int cw = text->get_character_width('R');
  const int top = text->get_view_height() - 1 - lh - (text->get_anchor() - line) * lh;

  // A screenshot of the text area as the X server shows it.
  const wxImage shot = screenshot(text);
  ASSERT_TRUE(shot.IsOk());
  if (std::getenv("KESS_SHOT")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    shot.SaveFile(std::getenv("KESS_SHOT"), wxBITMAP_TYPE_PNG);
  }

  const Colours red_word = count(shot, 1, top, 3 * cw, lh);
  const Colours plain_word = count(shot, 1 + 4 * cw, top, 5 * cw, lh);
  const Colours green_word = count(shot, 1 + 10 * cw, top, 5 * cw, lh);
  EXPECT_GT(red_word.reddish, 10);
  EXPECT_EQ(red_word.greenish + red_word.greyish, 0);
  EXPECT_GT(plain_word.greyish, 10);
  EXPECT_EQ(plain_word.reddish + plain_word.greenish, 0);
  EXPECT_GT(green_word.greenish, 10);
  EXPECT_EQ(green_word.reddish + green_word.greyish, 0);

  frame->socket_disconnect("test over");
  frame->Destroy();
  kess_test::pump_events(20);
  kess_test::use_built_game_host();
}

}  // namespace
