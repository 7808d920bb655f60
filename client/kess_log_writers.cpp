// Saved logs: the main display's render list written as a web page that
// keeps the colours, or as plain text. Both write every run since the last
// clear, whole, whatever the window's size or wrapping.
#include <cstdio>
#include <ctime>

#include "kess_ansi_display.h"
#include "kess_ansi_palette.h"
#include "kess_debug_log.h"
#include "kess_wx_unicode.h"

namespace {

// The style-sheet class of a run: bold wins over dim.
const char* html_color_class(int color_code, int attributes) {
  static const struct {
    int code;
    const char* names[3];  // bold, dim, otherwise
  } classes[] = {
      {KESS_ANSI_DEFAULT, {"bwhite", "dwhite", "white"}}, {KESS_ANSI_WHITE, {"bwhite", "dwhite", "white"}},
      {KESS_ANSI_RED, {"bred", "dred", "red"}},           {KESS_ANSI_GREEN, {"bgreen", "dgreen", "green"}},
      {KESS_ANSI_YELLOW, {"byellow", "dyellow", "yellow"}}, {KESS_ANSI_BLUE, {"bblue", "dblue", "blue"}},
      {KESS_ANSI_PURPLE, {"bpurple", "dpurple", "purple"}}, {KESS_ANSI_CYAN, {"bcyan", "dcyan", "cyan"}},
  };
  for (const auto& c : classes) {
    if (c.code != color_code) continue;
    if (attributes & KESS_ANSI_BOLD) return c.names[0];
    if (attributes & KESS_ANSI_DIM) return c.names[1];
    return c.names[2];
  }
  KESS_LOG(2, "error in render_get_html_color() - bad color '%d'?\n", color_code);
  return "bogus";
}

// A run's text as the 8-bit text the client shows, in one piece.
void write_run(std::FILE* f, const wxString& text, wxString& scratch, bool html) {
  scratch.clear();
  wx_utf8_buffer_print(text, scratch);
  const wxScopedCharBuffer bytes = scratch.ToAscii();
  if (!html) {
    std::fwrite(bytes.data(), 1, bytes.length(), f);
    return;
  }
  for (size_t i = 0; i < bytes.length(); i++) {
    const char c = bytes.data()[i];
    if (c == '&')
      std::fputs("&amp;", f);
    else if (c == '<')
      std::fputs("&lt;", f);
    else if (c == '>')
      std::fputs("&gt;", f);
    else
      std::fputc(c, f);
  }
}

}  // namespace

void kess_ansi_display::render_html_to_file(std::FILE* f) { render_html_to_file(f, std::time(nullptr)); }

void kess_ansi_display::render_html_to_file(std::FILE* f, std::time_t when) {
  if (!pending_run.empty()) rerender_flush();
  const char* stamp = std::ctime(&when);
  std::fputs("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n", f);
  std::fprintf(f, "<html>\n<head>\n<title>Embermoor Logfile - %s</title>\n", stamp ? stamp : "");
  std::fputs("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n", f);
  std::fputs("<style type=\"text/css\">\n", f);
  std::fputs("body     {background-color:#000000}\n", f);
  // The default palette's order: white, red, yellow, green, cyan, blue,
  // purple, each dim, normal and bright.
  static const char* const style_lines[21] = {
      ".dwhite  {color:%06x}\n", ".white   {color:%06x}\n", ".bwhite  {color:%06x}\n", ".dred    {color:%06x}\n",
      ".red     {color:%06x}\n", ".bred    {color:%06x}\n", ".dyellow {color:%06x}\n", ".yellow  {color:%06x}\n",
      ".byellow {color:%06x}\n", ".dgreen  {color:%06x}\n", ".green   {color:%06x}\n", ".bgreen  {color:%06x}\n",
      ".dcyan   {color:%06x}\n", ".cyan    {color:%06x}\n", ".bcyan   {color:%06x}\n", ".dblue   {color:%06x}\n",
      ".blue    {color:%06x}\n", ".bblue   {color:%06x}\n", ".dpurple {color:%06x}\n", ".purple  {color:%06x}\n",
      ".bpurple {color:%06x}\n",
  };
  for (int i = 0; i < 21; i++) std::fprintf(f, style_lines[i], unsigned(ansi_color_default[i]));
  std::fputs("</style>\n</head>\n<body><pre><tt>\n", f);
  wxString scratch;
  for (const kess_render_list* node = render_head; node; node = node->next) {
    std::fprintf(f, "<span class=\"%s\">", html_color_class(node->color_code, node->attributes));
    write_run(f, node->text, scratch, true);
    std::fputs("</span>", f);
  }
  std::fputs("\n</tt></pre></body>\n</html>\n", f);
}

void kess_ansi_display::render_text_to_file(std::FILE* f) {
  if (!pending_run.empty()) rerender_flush();
  wxString scratch;
  for (const kess_render_list* node = render_head; node; node = node->next) write_run(f, node->text, scratch, false);
}
