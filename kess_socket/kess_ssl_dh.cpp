// Fixed Diffie-Hellman groups for servers that ask for temporary DH
// parameters: safe primes with the generator 2, one cached object per size.
//
// The DH object interface is deprecated in OpenSSL 3 but is what the
// temporary-DH callback hands out; its warnings are silenced in this file only.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <openssl/bn.h>
#include <openssl/dh.h>

#include <cstdio>

#include "kess_debug_log.h"
#include "kess_ssl.h"
#include "kess_socket_private.h"

namespace {

// A 512-bit safe prime generated once for this program (p and (p-1)/2 prime).
const unsigned char dh512_prime[64] = {
    0xb4, 0xbb, 0x13, 0xb5, 0x58, 0xe9, 0x75, 0x61, 0x36, 0x27, 0x89, 0x32, 0x6f, 0xf2, 0xeb, 0x04,
    0xf5, 0x8b, 0xd0, 0x22, 0xd0, 0x26, 0xd2, 0xa7, 0x91, 0x8a, 0xd0, 0xc4, 0x60, 0xb5, 0x74, 0x32,
    0x58, 0xc9, 0x4e, 0x24, 0x03, 0x3e, 0x42, 0x04, 0xbf, 0x6d, 0x27, 0xb2, 0x6a, 0x71, 0x13, 0x11,
    0x1c, 0x83, 0x7c, 0x02, 0x44, 0x6a, 0x52, 0x61, 0x98, 0x06, 0xb5, 0x62, 0x03, 0xba, 0xa8, 0xef,
};
const unsigned char dh_generator[1] = {2};

BIGNUM* dh512_prime_bn(BIGNUM* out) { return BN_bin2bn(dh512_prime, sizeof(dh512_prime), out); }

// Builds a group from a prime source (the larger ones are the well-known
// MODP groups of RFC 2409 and RFC 3526) and the generator; null on failure.
DH* build_group(BIGNUM* (*prime_source)(BIGNUM*)) {
  DH* dh = DH_new();
  if (!dh) return nullptr;
  BIGNUM* p = prime_source(nullptr);
  BIGNUM* g = BN_bin2bn(dh_generator, sizeof(dh_generator), nullptr);
  if (!p || !g || DH_set0_pqg(dh, p, nullptr, g) != 1) {
    BN_free(p);
    BN_free(g);
    DH_free(dh);
    return nullptr;
  }
  return dh;
}

DH* cached_group(DH** cache, BIGNUM* (*prime_source)(BIGNUM*)) {
  if (!*cache) *cache = build_group(prime_source);
  return *cache;
}

DH* cache0512 = nullptr;
DH* cache0768 = nullptr;
DH* cache1024 = nullptr;
DH* cache1536 = nullptr;
DH* cache2048 = nullptr;
DH* cache3072 = nullptr;
DH* cache4096 = nullptr;

void notify_key_length(const char* format, int key_length, int is_export, int category) {
  char text[160];
  std::snprintf(text, sizeof(text), format, key_length, is_export);
  library_code_notify(text, category, KESS_MODULE_TLS);
}

}  // namespace

DH* ssl_get_dh0512() { return cached_group(&cache0512, dh512_prime_bn); }
DH* ssl_get_dh0768() { return cached_group(&cache0768, BN_get_rfc2409_prime_768); }
DH* ssl_get_dh1024() { return cached_group(&cache1024, BN_get_rfc2409_prime_1024); }
DH* ssl_get_dh1536() { return cached_group(&cache1536, BN_get_rfc3526_prime_1536); }
DH* ssl_get_dh2048() { return cached_group(&cache2048, BN_get_rfc3526_prime_2048); }
DH* ssl_get_dh3072() { return cached_group(&cache3072, BN_get_rfc3526_prime_3072); }
DH* ssl_get_dh4096() { return cached_group(&cache4096, BN_get_rfc3526_prime_4096); }

DH* get_tmp_dh_callback(SSL*, int is_export, int key_length) {
  if (key_length < 1024)
    notify_key_length("Warning in get_tmp_dh_callback(), requested short key length %4d, export %d.", key_length,
                      is_export, KESS_NOTIFY_PEER);
  switch (key_length) {
    case 512:
      return ssl_get_dh0512();
    case 768:
      return ssl_get_dh0768();
    case 1024:
      return ssl_get_dh1024();
    case 1536:
      return ssl_get_dh1536();
    case 2048:
      return ssl_get_dh2048();
    case 3072:
      return ssl_get_dh3072();
    case 4096:
      return ssl_get_dh4096();
    default:
      break;
  }
  notify_key_length("Warning in get_tmp_dh_callback(), unsupported key length %4d, export %d.", key_length, is_export,
                    KESS_NOTIFY_MALFORMED);
  return nullptr;
}

// Registers the callback; kept here with the other deprecated DH calls.
void kess_ssl_register_tmp_dh_callback(SSL_CTX* ctx) { SSL_CTX_set_tmp_dh_callback(ctx, get_tmp_dh_callback); }
