// libFuzzer entry for the terminal's escape parser and the scrollback store
// behind it. Input: a byte choosing the view width (0: not laid out yet) and
// the character widths, a count byte and that many read sizes, then the
// stream. Each read goes through the parser into the store; then the store is
// wrapped again at two other widths and rebuilt at the first. Checked: the
// parser's segments, each line's kept width against its runs, that no
// breakable line is wider than the view, that re-wrapping keeps the text, and
// that a rebuild gives exactly the lines that appending gave. Built as
// fuzz_kess_textctrl_store_ansi with clang (tools/fuzz.sh); the unit test
// replays its seeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kess_ansi_parser.h"
#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "kess_textctrl_store.h"

namespace {

using kess_fuzz::require;

class store_sink : public kess_ansi_sink {
 public:
  explicit store_sink(kess_textctrl_store& store) : store(store) {}
  void ansi_text(const char* text, int length) override {
    require(length > 0 && length <= kess_ansi_parser::segment_size);
    std::string segment(text, size_t(length));
    for (unsigned char c : segment) require(c == '\t' || c == '\n' || (c >= 28 && c <= 126));
    store.AppendRawText(segment.c_str());
  }
  void ansi_line_end() override {}
  void ansi_sgr(int value) override { store.text_color = kess_color(value & 255, (value >> 8) & 255, 7); }
  void ansi_escape_code(int code) override {
    if (code == 'c') store.text_color = kess_WHITE;
  }
  void ansi_unhandled(int) override {}

 private:
  kess_textctrl_store& store;
};

// Every line as text with its runs' colours and widths, and its end mark.
std::vector<std::string> snapshot(const kess_textctrl_store& store) {
  std::vector<std::string> lines;
  for (int i = 0; i <= store.get_last_line(); i++) {
    std::string line;
    if (store.has_line(i)) {
      store.for_each_run(i, [&](const kess_textctrl_run& r) {
        line += std::to_string(r.color.red) + "," + std::to_string(r.width) + ":" + std::string(r.text, size_t(r.length)) +
                "|";
      });
      line += store.line_ended(i) ? "$" : "";
    }
    lines.push_back(line);
  }
  return lines;
}

void check_lines(const kess_textctrl_store& store) {
  const int limit = store.get_view_width();
  for (int i = 0; i <= store.get_last_line(); i++) {
    if (!store.has_line(i)) continue;
    int sum = 0;
    int first = -1;  // the line's first character
    store.for_each_run(i, [&](const kess_textctrl_run& r) {
      require(r.length > 0 && r.width == store.calc_text_size(r.text, r.length));
      if (first < 0) first = static_cast<unsigned char>(r.text[0]);
      sum += r.width;
    });
    require(store.line_width(i) == sum);
    // Only a line whose first character is as wide as the view may overflow.
    if (limit > 0 && sum >= limit && first >= 0) require(store.get_character_width(static_cast<unsigned char>(first)) >= limit);
  }
}

void set_width(kess_textctrl_store& store, int width) {
  store.set_view_size(width, 100);
  store.recalc_line_sizes();
  check_lines(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  disable_library_code_notify();
  const int shape = data[0];
  const int view_width = shape % 4 == 0 ? 0 : 1 + (shape * 7) % 300;
  int widths[256];
  for (int c = 0; c < 256; c++) widths[c] = (c < 32) ? 0 : 1 + (c * (shape | 1)) % 9;
  const size_t count = data[1] % 32;
  std::vector<size_t> reads;
  size_t at = 2;
  for (; at < size && reads.size() < count; at++) reads.push_back(1 + data[at] % 64);
  const std::string stream(reinterpret_cast<const char*>(data) + at, size - at);

  kess_textctrl_store store;
  store.set_character_widths(widths);
  store.set_line_height(10);
  store.set_view_size(view_width, 100);
  store_sink sink(store);
  kess_ansi_parser parser;
  size_t from = 0;
  for (size_t n : reads) {
    if (from >= stream.size()) break;
    if (n > stream.size() - from) n = stream.size() - from;
    parser.parse(stream.data() + from, int(n), sink);
    from += n;
  }
  if (from < stream.size()) parser.parse(stream.data() + from, int(stream.size() - from), sink);
  check_lines(store);

  const std::vector<std::string> appended = snapshot(store);
  const std::string text = store.get_all_text();
  for (int width : {1 + shape % 17, 40 + shape, 0}) {
    set_width(store, width);
    require(store.get_all_text() == text);
  }
  set_width(store, view_width);
  require(snapshot(store) == appended);
  enable_library_code_notify();
  return 0;
}
