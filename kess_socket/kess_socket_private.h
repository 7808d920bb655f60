// Pieces shared inside the network library only.
#pragma once

#include <openssl/ssl.h>
#include <time.h>

#include <cstddef>

// Registers get_tmp_dh_callback with the context.
void kess_ssl_register_tmp_dh_callback(SSL_CTX* ctx);

// The text of the oldest queued OpenSSL error (taken off the queue) into out,
// at most size bytes with the terminator.
void kess_ssl_oldest_error_text(char* out, size_t size);

// Milliseconds of a clock that never jumps, for deadlines.
inline long long kess_monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
