// The terminal in a real window: escape sequences and colours, scrolling and
// its lock, suspension, rebuilding, mouse selection with copying, colour
// flashes and the clipboard.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui_test.h"
#include "kess_ansi_display.h"
#include "kess_ansi_palette.h"
#include "kess_font.h"
#include "kess_images.h"
#include "kess_wx_unicode.h"

namespace {

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shared fonts are created once. The 600x400 display sits in a 700x500 client area, and `cw`
    // and `lh` take one character width and one line height, from which the mouse positions are
    // computed.
    if (!global_font) kess_create_shared_fonts();
    frame = new wxFrame(nullptr, wxID_ANY, "terminal");
    frame->SetClientSize(700, 500);
    display = new kess_ansi_display(frame, wxID_ANY, "display");
    display->set_initial_font(global_font);
    frame->Show();
    display->SetSize(0, 0, 600, 400);
    text = display->text;
    cw = text->get_character_width('a');
    lh = text->get_line_height();
    ASSERT_GT(cw, 0);
    ASSERT_GT(lh, 0);
  }
  void TearDown() override {
    frame->Destroy();
    kess_test::pump_events(10);
  }
  // The bytes go through the socket-data path with an explicit length, so embedded zero bytes and
  // split escape sequences reach the parser as given.
  void feed(const std::string& data) { display->display_socket_data(data.data(), static_cast<int>(data.size())); }

  // The colour of the first or the last run of a line.
  kess_color run_colour(int line, bool last) {
    // (-1, -1, -1) is returned for a line with no runs. For the first run only the first callback
    // assigns; for the last run every callback overwrites, so the last one remains.
    kess_color found(-1, -1, -1);
    bool first = true;
    text->for_each_run(line, [&](const kess_textctrl_run& r) {
      if (first || last) found = r.color;
      first = false;
    });
    return found;
  }
  kess_color last_run_colour(int line) { return run_colour(line, true); }

  // Mouse events at the centre of character `offset` of display line `line`.
  int x_of(int offset) { return offset * cw + cw / 2; }
  int y_of(int line) { return (text->get_view_height() - lh) + (line - text->get_anchor()) * lh + lh / 2; }
  void mouse(wxEventType type, int x, int y, bool left_down) {
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = left_down;
    e.SetEventObject(text);
    // The handler is called directly, so each event takes effect at once without the event loop.
    text->mouse_event_handler(e);
  }
  std::string clipboard() {
    wxString out;
    return get_clipboard_data(out) ? std::string(out.ToAscii()) : std::string("<none>");
  }
  void set_clipboard(const char* s) {
    wxString in(s);
    set_clipboard_data(in);
  }

  wxFrame* frame = nullptr;
  kess_ansi_display* display = nullptr;
  kess_textctrl* text = nullptr;
  int cw = 0, lh = 0;
};

TEST_F(Terminal, EscapeSequencesSetColoursOrShowAsText) {
  EXPECT_EQ(text->text_color, kess_color(0xa0, 0xa0, 0xa0));
  feed("\x1b[31mred\n");
  EXPECT_EQ(last_run_colour(0), kess_color(0xaa, 0, 0));
  feed("\x1b[30mstill\n");
  // The test expects code 30 to leave the red of the line before in effect.
  EXPECT_EQ(last_run_colour(1), kess_color(0xaa, 0, 0));
  // The combined form with a semicolon is not taken as a colour code. Part of it, "31m", shows up
  // in the text.
  feed("\x1b[1;31m");
  feed("x\n");
  EXPECT_EQ(text->get_line_text(2), "31mx");
  // An escape split across two feeds is joined before it is parsed.
  feed("\x1b[3");
  feed("2m\x1b[1mgreen\n");
  EXPECT_EQ(last_run_colour(3), kess_color(0x55, 0xff, 0x55));
  feed("\x1b[1m\x1b[2mdim\x1b[m plain\r\t\xe9\n");
  // The carriage return does not go back to column 0. "dim plain" ends at column 9, the tab pads
  // to column 16 with seven spaces, and byte 0xe9 shows as '.'.
  EXPECT_EQ(text->get_line_text(4), "dim plain       .");
  // Bold then dim after green gives the dark green of the first run; the reset code brings back
  // the default grey.
  EXPECT_EQ(run_colour(4, false), kess_color(0x00, 0x55, 0x00));
  EXPECT_EQ(last_run_colour(4), kess_color(0xa0, 0xa0, 0xa0));
  EXPECT_EQ(display->display_changed, 1);
}

TEST_F(Terminal, LongTextIsAppendedInSegmentsButRecordedAsOneRun) {
  text->word_wrap = 0;
  feed(std::string(300, 'q'));
  // 300 characters are appended to the view in two pieces but kept as a single pending run of 300.
  // The render list stays empty.
  EXPECT_EQ(text->get_raw_append_count(), 2);
  EXPECT_EQ(display->get_pending_run().length(), 300u);
  EXPECT_EQ(display->get_render_list_size(), 0u);
}

TEST_F(Terminal, ResetCodeWritesTwoPagesAndLeavesNormalWhite) {
  feed("\x1b[31mx");
  const int visible = text->get_visible_line_count();
  const int before = text->get_last_line();
  feed("\x1b" "c");
  // A reset writes two pages of blank lines plus one, and restores the default colour.
  EXPECT_EQ(text->get_last_line(), before + 2 * visible + 1);
  EXPECT_EQ(text->text_color, kess_color(0xa0, 0xa0, 0xa0));
}

TEST_F(Terminal, ScrollLockFollowsTheWheelAndTheEnd) {
  for (int i = 0; i < 100; i++) feed("line " + std::to_string(i) + "\n");
  EXPECT_EQ(text->get_anchor(), 100);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  // One notch of 120 scrolls three lines, from 100 to 97, and locks the view so new text does not
  // move it.
  wheel.m_wheelRotation = 120;
  display->mouseWheelEvent(wheel);
  EXPECT_TRUE(display->is_scroll_locked());
  EXPECT_EQ(text->scroll_locked, 1);
  EXPECT_EQ(text->get_anchor(), 97);
  feed("more\n");
  EXPECT_EQ(text->get_anchor(), 97);
  // Scrolling down past the end releases the lock and follows the last line again.
  display->scroll_down(50);
  EXPECT_FALSE(display->is_scroll_locked());
  EXPECT_EQ(text->get_anchor(), text->get_last_line());

  display->disable_scrolling();
  display->enable_scrolling();
  EXPECT_FALSE(display->is_scroll_locked());
  display->disable_scrolling();
  display->resize(1);  // every relayout follows new text again
  EXPECT_FALSE(display->is_scroll_locked());

  // The wheel over the text locks too; a right click follows new text again.
  text->mouse_event_handler(wheel);
  EXPECT_TRUE(display->is_scroll_locked());
  EXPECT_EQ(text->get_anchor(), text->get_last_line() - 3);
  wxMouseEvent right(wxEVT_RIGHT_DOWN);
  right.m_rightDown = true;
  text->mouse_event_handler(right);
  EXPECT_FALSE(display->is_scroll_locked());
  EXPECT_EQ(text->get_anchor(), text->get_last_line());

  display->never_lock = 1;
  display->mouseWheelEvent(wheel);
  EXPECT_FALSE(display->is_scroll_locked());
}

TEST_F(Terminal, WheelStepIsHalfAPageWhenThatIsLessThanThree) {
  // A height of 4 + 3*lh leaves three visible lines. Half a page is 3/2 = 1 in integer division,
  // which is less than three, so one notch moves one line.
  display->SetSize(0, 0, 600, 4 + 3 * lh);  // three visible lines
  for (int i = 0; i < 20; i++) feed("x\n");
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = 120;
  text->mouse_event_handler(wheel);
  EXPECT_EQ(text->get_anchor(), text->get_last_line() - 1);
}

TEST_F(Terminal, SuspendedTextAppearsOnResumeRewrappedAtTheBottom) {
  feed("before\n");
  display->suspend_updates();
  feed("\x1b[31mhidden " + std::string(200, 'w') + "\n");
  // While suspended, the new text does not reach the view: the last line stays at 1.
  EXPECT_EQ(text->get_last_line(), 1);
  display->resume_updates();
  EXPECT_EQ(text->get_line_text(0), "before");
  EXPECT_EQ(text->get_line_text(1).substr(0, 7), "hidden ");
  EXPECT_GT(text->get_last_line(), 2);
  EXPECT_EQ(text->get_anchor(), text->get_last_line());
  EXPECT_EQ(last_run_colour(2), kess_color(0xaa, 0, 0));
}

TEST_F(Terminal, RebuildKeepsLongRunsAndTheCurrentColour) {
  text->word_wrap = 0;
  // 7000 characters without wrapping, a colour change at the line's end, then blue "ab" on the
  // next line. The rebuild must keep the long run whole and end in blue.
  feed(std::string(7000, 'z') + "\x1b[32m\n\x1b[34mab");
  const std::string before = text->get_line_text(0);
  ASSERT_EQ(before.size(), 7000u);
  display->rerender();
  EXPECT_EQ(text->get_line_text(0), before);
  EXPECT_EQ(text->get_line_text(1), "ab");
  // Code 34 gives blue (0, 0, 0xcc), and text fed after the rebuild keeps it.
  EXPECT_EQ(text->text_color, kess_color(0, 0, 0xcc));
  feed("c");
  EXPECT_EQ(last_run_colour(1), kess_color(0, 0, 0xcc));
}

TEST_F(Terminal, SelectionByDraggingAndCopy) {
  feed("hello world\nsecond line\n");
  set_clipboard("sentinel");
  // A click on one character selects nothing and leaves the clipboard alone.
  mouse(wxEVT_LEFT_DOWN, x_of(1), y_of(0), true);
  mouse(wxEVT_LEFT_UP, x_of(1), y_of(0), false);
  EXPECT_EQ(text->has_mouse_selection(), 0);
  EXPECT_EQ(clipboard(), "sentinel");

  // Dragging one character to the right selects two.
  mouse(wxEVT_LEFT_DOWN, x_of(1), y_of(0), true);
  mouse(wxEVT_MOTION, x_of(2), y_of(0), true);
  mouse(wxEVT_LEFT_UP, x_of(2), y_of(0), false);
  EXPECT_EQ(text->has_mouse_selection(), 1);
  EXPECT_EQ(clipboard(), "el");

  // Back to the press point after moving away keeps one character.
  mouse(wxEVT_LEFT_DOWN, x_of(6), y_of(0), true);
  mouse(wxEVT_MOTION, x_of(2), y_of(1), true);
  EXPECT_EQ(clipboard(), "world\nsec");
  mouse(wxEVT_MOTION, x_of(6), y_of(0), true);
  mouse(wxEVT_LEFT_UP, x_of(6), y_of(0), false);
  EXPECT_EQ(text->has_mouse_selection(), 1);
  EXPECT_EQ(clipboard(), "w");

  // Dragging upwards orders the ends.
  mouse(wxEVT_LEFT_DOWN, x_of(3), y_of(1), true);
  mouse(wxEVT_MOTION, x_of(9), y_of(0), true);
  mouse(wxEVT_LEFT_UP, x_of(9), y_of(0), false);
  EXPECT_EQ(clipboard(), "ld\nseco");
  // A mouse selection also locks scrolling.
  EXPECT_TRUE(display->is_scroll_locked());
}

TEST_F(Terminal, CopyAcrossAWrappedLineHasNoLineBreakThere) {
  const int per_line = text->get_view_width() / cw;
  const std::string first(static_cast<size_t>(per_line) + 5, 'a');
  feed(first + "\nlast\n");
  ASSERT_EQ(text->line_ended(0), 0);
  ASSERT_EQ(text->line_ended(1), 1);
  text->selection_active = 1;
  text->selection_start_line = 0;
  text->selection_start_offset = 0;
  text->selection_end_line = 2;
  text->selection_end_offset = 1;
  text->copy_selection_to_clipboard();
  // No newline is added at the wrap. The selection end offset 1 includes the second character of
  // "last".
  EXPECT_EQ(clipboard(), first + "\nla");
}

TEST_F(Terminal, ClickOnAnAddressSelectsItAndTheReleaseStartsNothing) {
  feed("visit www.example.com now\n");
  set_clipboard("sentinel");
  // Offset 9 falls inside the address, so the press alone selects the whole address and copies it.
  mouse(wxEVT_LEFT_DOWN, x_of(9), y_of(0), true);
  EXPECT_EQ(text->address_clicked, 1);
  EXPECT_EQ(clipboard(), "www.example.com");
  mouse(wxEVT_MOTION, x_of(1), y_of(0), true);
  mouse(wxEVT_LEFT_UP, x_of(1), y_of(0), false);
  EXPECT_EQ(text->address_clicked, 0);
  EXPECT_EQ(text->selection_start_offset, 6);
  EXPECT_EQ(text->selection_end_offset, 20);
}

TEST_F(Terminal, ColourFlashRunsThroughTheAnimationListAndEnds) {
  // The flash runs from black to red over 10 frames. After 10 updates it shows red, and one more
  // update returns it to the base colour and removes it from the list.
  text->parse_colorflash("000000 ff0000 10");
  EXPECT_EQ(text->background_shown, kess_color(0, 0, 0));
  for (int tick = 1; tick <= 10; tick++) kess_embedded_window::animation_update(20);
  EXPECT_EQ(text->background_shown, kess_color(255, 0, 0));
  kess_embedded_window::animation_update(20);
  EXPECT_EQ(text->background_shown, kess_color(0, 0, 0));
  EXPECT_EQ(text->colorflash_count(), 0);

  // A flash that outlasts its own frame count still ends at the base colour
  // (within a second: red, green and blue in half a second are more changes
  // of colour than a second may show, so the last is held for the rest of it).
  text->parse_colorflash("000000 00ff00 -1");
  text->parse_colorflash("000000 0000ff 3");
  // 10 frames plus one second of frames covers both flashes, including the one given -1 frames.
  for (int tick = 0; tick < 10 + kess_colorflash_list::frames_per_second; tick++)
    kess_embedded_window::animation_update(20);
  EXPECT_EQ(text->colorflash_count(), 0);
  EXPECT_EQ(text->background_shown, kess_color(0, 0, 0));
}

TEST_F(Terminal, DrawsTheViewSelectionAndLockBorder) {
  feed("\x1b[1m\x1b[31mWWWW\n");
  text->selection_active = 1;
  text->selection_start_line = text->selection_end_line = 0;
  text->selection_start_offset = text->selection_end_offset = 2;
  kess_bitmap view(text->get_view_width(), text->get_view_height());
  text->repaint_dc(view);
  // The anchor line (1, empty) sits at the bottom; line 0 above it.
  const int top = text->get_view_height() - 1 - 2 * lh;
  bool red_glyph = false, selected_cell = false, other = false;
  for (int y = top; y < top + lh; y++)
    for (int x = 1; x < 1 + 4 * cw; x++) {
      kess_color c;
      int alpha = 0;
      ASSERT_TRUE(view.ReadPixel(x, y, &c, &alpha));
      const bool in_selection = x >= 1 + 2 * cw && x < 1 + 3 * cw;
      // A selected-background pixel outside offset 2 marks the selection as drawn in the wrong
      // place.
      if (c == selected_background_color) selected_cell = selected_cell || in_selection;
      if (c.red > 128 && c.green < 128) red_glyph = true;
      if (!in_selection && c == selected_background_color) other = true;
    }
  EXPECT_TRUE(red_glyph);
  EXPECT_TRUE(selected_cell);
  EXPECT_FALSE(other);

  kess_bitmap frame_pixels(600, 400);
  // With scrolling disabled, the display draws a red border with a darker red inner column.
  // Enabled, it draws white outside and grey inside.
  display->disable_scrolling();
  display->repaint_dc(frame_pixels);
  kess_color outer, inner;
  int alpha = 0;
  frame_pixels.ReadPixel(0, 10, &outer, &alpha);
  frame_pixels.ReadPixel(1, 10, &inner, &alpha);
  EXPECT_EQ(outer, kess_color(255, 0, 0));
  EXPECT_EQ(inner, kess_color(192, 0, 0));
  display->enable_scrolling();
  display->repaint_dc(frame_pixels);
  frame_pixels.ReadPixel(0, 10, &outer, &alpha);
  frame_pixels.ReadPixel(1, 10, &inner, &alpha);
  EXPECT_EQ(outer, kess_color(255, 255, 255));
  EXPECT_EQ(inner, kess_color(128, 128, 128));
}

TEST_F(Terminal, SurvivesRandomBytesInRandomPieces) {
  std::string noise;
  // A fixed seed makes the noise the same on every run. About one byte in sixteen each becomes an
  // ESC, a '[' or a newline; the rest come from the seed's bits.
  unsigned seed = 99;
  for (int i = 0; i < 60000; i++) {
    seed = seed * 1103515245u + 12345u;
    const int pick = static_cast<int>((seed >> 16) % 16);
    noise += pick == 0 ? '\x1b' : pick == 1 ? '[' : pick == 2 ? '\n' : static_cast<char>(seed >> 8);
  }
  for (size_t at = 0; at < noise.size();) {
    seed = seed * 1103515245u + 12345u;
    // Each piece is 1 to 700 bytes long, cut short at the end of the noise.
    const size_t n = std::min<size_t>(1 + (seed >> 16) % 700, noise.size() - at);
    feed(noise.substr(at, n));
    at += n;
  }
  for (int i = 0; i <= text->get_last_line(); i++)
    for (unsigned char c : text->get_line_text(i)) ASSERT_TRUE(c >= 1 && c <= 127);
  display->rerender();
}

TEST_F(Terminal, DebugFillerWritesAHundredThousandLinesBesideTheRenderList) {
  display->generate_debug_fill_data();
  const int last = text->get_last_line();
  EXPECT_GE(last, 100001);
  EXPECT_NE(text->get_line_text(last - 1).find(" characters written ("), std::string::npos);
  // The filler writes straight to the view: more than 100001 lines, with a summary line near the
  // end, and nothing in the render list or the pending run.
  EXPECT_EQ(display->get_render_list_size(), 0u);
  EXPECT_TRUE(display->get_pending_run().empty());
}

// A block holding only a colour code still ends the dropping of leading
// newlines after a clear, so the next block's blank line is kept.
TEST_F(Terminal, ABlockWithoutTextStillEndsTheDroppingOfLeadingNewlines) {
  feed("\x1b[31m");
  feed("\nabc\n");
  EXPECT_EQ(text->get_line_text(0), "");
  EXPECT_EQ(text->get_line_text(1), "abc");
  display->clear_scrollback();
  // After a clear, the colour-only block again ends the dropping, so both newlines of the next
  // block are kept.
  feed("\x1b[32m\x1b[1m");
  feed("\n\nx");
  EXPECT_EQ(text->get_all_text(), "\n\nx");
}

// The view rebuilt from the render list shows exactly what it showed, client
// text with bytes from 128 and zero-width control bytes included.
TEST_F(Terminal, RebuildShowsExactlyTheTextShownBefore) {
  feed("server \x1c\x1d text\n");
  // Client text goes through `write`, not the socket path. Its bytes from 128 and its control
  // bytes are converted before they are shown, which the check for "cafe E" confirms.
  display->write("caf\xe9 \x80 \x11\x14 \xbd\tend\n");
  feed("\x1b[33mmore\n");
  const std::string before = text->get_all_text();
  ASSERT_NE(before.find("cafe E"), std::string::npos);
  display->rerender();
  EXPECT_EQ(text->get_all_text(), before);
  // Suspending and resuming rebuilds the view again and must give the same text.
  display->suspend_updates();
  display->resume_updates();
  EXPECT_EQ(text->get_all_text(), before);
}

// Saved logs write each recorded byte as the client's wide-text conversion of
// the character of the same number, whatever the storage of the runs.
TEST_F(Terminal, SavedLogsConvertEveryByteAsWideText) {
  std::string all;
  // `all` holds every byte from 1 to 255 once, written as client text.
  for (int b = 1; b < 256; b++) all += static_cast<char>(b);
  display->write(all.c_str());
  feed("\x1b[1m\x1b[31m<&>\n");
  wxString expected;
  // The expected text is the client's wide-text conversion of those bytes, read as 8-bit data.
  wx_utf8_buffer_print(wxString::From8BitData(all.c_str()), expected);
  auto saved = [&](bool html) {
    std::FILE* f = std::tmpfile();
    if (html)
      display->render_html_to_file(f, 0);
    else
      display->render_text_to_file(f);
    std::rewind(f);
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    std::fclose(f);
    return out;
  };
  const std::string plain = saved(false);
  // The last four bytes, "<&>\n", come from the fed line. Everything before them must equal the
  // converted client text.
  EXPECT_EQ(plain.substr(0, plain.size() - 4), std::string(expected.ToAscii()));
  EXPECT_EQ(plain.substr(plain.size() - 4), "<&>\n");
  const std::string html = saved(true);
  // In HTML the bold red text is escaped and wrapped in a span of class "bred".
  EXPECT_NE(html.find("<span class=\"bred\">&lt;&amp;&gt;\n</span>"), std::string::npos);
  // Saving again must give the same bytes, so saving does not change the stored runs.
  EXPECT_EQ(saved(false), plain);
}

TEST_F(Terminal, ClipboardRoundTrip) {
  // The string is built from UTF-8. Reading it back through `get_clipboard_data` and `ToAscii` is
  // expected to give "ete" for the two accented letters.
  wxString in("copied \xc3\xa9t\xc3\xa9", wxConvUTF8);
  set_clipboard_data(in);
  wxString out;
  ASSERT_EQ(get_clipboard_data(out), 1);
  EXPECT_EQ(std::string(out.ToAscii()), "copied ete");
}

}  // namespace
