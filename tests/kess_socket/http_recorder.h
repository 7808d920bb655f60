// An HTTP engine owner that records every callback as one line of text, and
// feeders that hand an engine its input whole, byte by byte or in random splits.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "kess_http_data_processor.h"

namespace kess_test {

struct http_recorder {
  using engine_t = kess_http_data_processor<http_recorder>;

  engine_t engine;
  std::vector<std::string> events;
  std::string tx_body;       // handed out by the transmit callback
  size_t tx_pos = 0;
  int tx_piece = 1 << 30;    // most bytes per transmit call
  int tx_claim_extra = 0;    // claims this many bytes more than given
  int refuse_head = 0;
  int tx_queued_at_head = -1;  // transmit bytes queued when the head arrived

  http_recorder() {
    engine.set_owner(this);
    engine.set_connection_close_callback<&on_close>();
    engine.set_message_received_callback<&on_head>();
    engine.set_content_body_received_callback<&on_body>();
    engine.set_content_data_received_callback<&on_data>();
    engine.set_content_body_get_tx_data_callback<&on_tx>();
  }

  static int on_close(engine_t*, http_recorder* r) {
    r->events.push_back("close");
    return 1;
  }
  static int on_head(engine_t* e, http_recorder* r) {
    r->tx_queued_at_head = e->tx_queue.get_data_size();
    if (e->status > 0)
      r->events.push_back("head " + std::to_string(e->status));
    else
      r->events.push_back(std::string("request ") + e->method + " " + e->path);
    return !r->refuse_head;
  }
  static int on_body(engine_t*, http_recorder* r) {
    r->events.push_back("body");
    return 1;
  }
  // Consecutive pieces are merged so that any split gives the same record.
  static int on_data(engine_t*, http_recorder* r, const unsigned char* d, int n) {
    const std::string piece(reinterpret_cast<const char*>(d), size_t(n));
    if (!r->events.empty() && r->events.back().rfind("data ", 0) == 0)
      r->events.back() += piece;
    else
      r->events.push_back("data " + piece);
    return 1;
  }
  static int on_tx(engine_t*, http_recorder* r, unsigned char* buf, int max) {
    if (r->tx_pos >= r->tx_body.size()) return -1;
    size_t n = r->tx_body.size() - r->tx_pos;
    if (n > size_t(max)) n = size_t(max);
    if (n > size_t(r->tx_piece)) n = size_t(r->tx_piece);
    r->tx_body.copy(reinterpret_cast<char*>(buf), n, r->tx_pos);
    r->tx_pos += n;
    return int(n) + r->tx_claim_extra;
  }

  // Everything get_tx_data_block yields until it returns 0 or -1 (appended
  // as "<-1>").
  std::string take_tx() {
    std::string out;
    unsigned char buf[100];
    for (;;) {
      const int n = engine.get_tx_data_block(buf, sizeof buf);
      if (n < 0) return out + "<-1>";
      if (n == 0) return out;
      out.append(reinterpret_cast<const char*>(buf), size_t(n));
    }
  }
};

// Feeds input cut at the given sizes (the rest as a last piece); returns the
// result of the last call made (feeding stops at the first result below 1).
inline int feed_pieces(http_recorder::engine_t& e, const std::string& input, const std::vector<size_t>& sizes) {
  size_t pos = 0;
  int result = 1;
  auto feed = [&](size_t n) {
    result = e.process_rx_data_block(reinterpret_cast<const unsigned char*>(input.data()) + pos, int(n));
    pos += n;
    return result == 1;
  };
  for (size_t s : sizes) {
    if (pos >= input.size()) break;
    if (s > input.size() - pos) s = input.size() - pos;
    if (s && !feed(s)) return result;
  }
  if (pos < input.size()) feed(input.size() - pos);
  return result;
}

// The ways every input is fed: whole, byte by byte and eight random splits.
inline std::vector<std::vector<size_t>> split_plans(size_t length, unsigned seed) {
  std::vector<std::vector<size_t>> plans;
  plans.push_back({});
  plans.push_back(std::vector<size_t>(length, 1));
  std::mt19937 rng(seed);
  for (int i = 0; i < 8; i++) {
    std::vector<size_t> plan;
    for (size_t total = 0; total < length;) {
      const size_t n = 1 + rng() % 9;
      plan.push_back(n);
      total += n;
    }
    plans.push_back(plan);
  }
  return plans;
}

}  // namespace kess_test
