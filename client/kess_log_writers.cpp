// Saved logs: the main display's render list written as a web page that
// keeps the colours, or as plain text. Both write every run since the last
// clear, whole, whatever the window's size or wrapping.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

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

// What each byte of recorded text is written as: the byte taken as the
// character of the same number, reduced to plain 8-bit text by the client's
// wide-text conversion ("e" for 0xE9, "EU" for 0x80, "[127]" for DEL).
const std::string* byte_texts() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t(256);
    for (int b = 1; b < 256; b++) {
      wxString converted;
      wx_utf8_buffer_print(wxString(wxUniChar(b)), converted);
      t[size_t(b)] = std::string(converted.ToAscii());
    }
    return t;
  }();
  return table.data();
}

// A run's text as the 8-bit text the client shows.
void write_run(std::FILE* f, const kess_text_stream& text, const kess_render_run& run, bool html) {
  const std::string* texts = byte_texts();
  std::string out;
  text.for_each_piece(run.from, run.to, [&](const char* bytes, size_t n) {
    out.clear();
    for (size_t i = 0; i < n; i++) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b >= 32 && b < 127 && !(html && (b == '&' || b == '<' || b == '>'))) {
        out += char(b);
        continue;
      }
      for (const char c : texts[b]) {
        if (html && c == '&')
          out += "&amp;";
        else if (html && c == '<')
          out += "&lt;";
        else if (html && c == '>')
          out += "&gt;";
        else
          out += c;
      }
    }
    std::fwrite(out.data(), 1, out.size(), f);
  });
}

}  // namespace

void kess_ansi_display::render_html_to_file(std::FILE* f) { render_html_to_file(f, std::time(nullptr)); }

void kess_ansi_display::render_html_to_file(std::FILE* f, std::time_t when) {
  if (render_text.size() != pending_start) rerender_flush();
  const char* stamp = std::ctime(&when);
  std::fputs("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n", f);
  std::fprintf(f, "<html>\n<head>\n<title>Embermoor Logfile - %s</title>\n", stamp ? stamp : "");
  std::fputs("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n", f);
  std::fputs("<style type=\"text/css\">\n", f);
  std::fputs("body     {background-color:#000000}\n", f);
  // The default palette's order: white, red, yellow, green, cyan, blue,
  // purple, each dim, normal and bright.
  static const char* const style_lines[21] = {
      ".dwhite  {color:#%06x}\n", ".white   {color:#%06x}\n", ".bwhite  {color:#%06x}\n",
      ".dred    {color:#%06x}\n", ".red     {color:#%06x}\n", ".bred    {color:#%06x}\n",
      ".dyellow {color:#%06x}\n", ".yellow  {color:#%06x}\n", ".byellow {color:#%06x}\n",
      ".dgreen  {color:#%06x}\n", ".green   {color:#%06x}\n", ".bgreen  {color:#%06x}\n",
      ".dcyan   {color:#%06x}\n", ".cyan    {color:#%06x}\n", ".bcyan   {color:#%06x}\n",
      ".dblue   {color:#%06x}\n", ".blue    {color:#%06x}\n", ".bblue   {color:#%06x}\n",
      ".dpurple {color:#%06x}\n", ".purple  {color:#%06x}\n", ".bpurple {color:#%06x}\n",
  };
  for (int i = 0; i < 21; i++) std::fprintf(f, style_lines[i], unsigned(ansi_color_default[i]));
  std::fputs("</style>\n</head>\n<body><pre><tt>\n", f);
  for (size_t i = 0; i < render_nodes.size(); i++) {
    const kess_render_run run = get_render_run(i);
    std::fprintf(f, "<span class=\"%s\">", html_color_class(run.color_code, run.attributes));
    write_run(f, render_text, run, true);
    std::fputs("</span>", f);
  }
  std::fputs("\n</tt></pre></body>\n</html>\n", f);
}

void kess_ansi_display::render_text_to_file(std::FILE* f) {
  if (render_text.size() != pending_start) rerender_flush();
  for (size_t i = 0; i < render_nodes.size(); i++) write_run(f, render_text, get_render_run(i), false);
}
