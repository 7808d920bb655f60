// The TLS context: start-up with and without the server-role files, the
// settings, and the fixed Diffie-Hellman groups.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <openssl/bn.h>
#include <openssl/dh.h>
#include <openssl/ssl.h>

#include <string>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "kess_extra_desc.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "temp_home.h"

namespace {

// Each test starts from no context and no files.
class SslContext : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    SSL_CTX_free(global_ssl_context);
    global_ssl_context = nullptr;
    kess_ssl_set_rsa_chain_file(nullptr);
    kess_ssl_set_rsa_cert_file(nullptr);
    kess_ssl_set_rsa_key_file(nullptr);
    free_string_list(&kess_ssl_rsa_extra_cert_filnames);
    kess_ssl_disable_null_auth();
  }
  kess_test::log_capture log;
};

TEST_F(SslContext, StartupVerifiesPeersAndReadsAbruptClosesAsOrderly) {
  ASSERT_EQ(kess_ssl_startup(), 1);
  ASSERT_NE(global_ssl_context, nullptr);
  EXPECT_EQ(SSL_CTX_get_verify_mode(global_ssl_context), SSL_VERIFY_PEER);
  EXPECT_TRUE(SSL_CTX_get_options(global_ssl_context) & SSL_OP_IGNORE_UNEXPECTED_EOF);
  const long modes = SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE;
  EXPECT_EQ(SSL_CTX_get_mode(global_ssl_context) & modes, modes);
  EXPECT_EQ(log.text(), "");
}

TEST_F(SslContext, MissingServerFilesFailStartupWithTheirNames) {
  kess_test::temp_home home;
  const std::string ca = home.path() + "/ca.pem";
  ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
  const std::string missing = home.path() + "/missing.pem";
  struct {
    const char* what;
    void (*setter)(const char*);
    const char* message;
  } cases[] = {
      {"chain", kess_ssl_set_rsa_chain_file, "unable to load server certificate chain from file '"},
      {"certificate", kess_ssl_set_rsa_cert_file, "unable to load server certificate from file '"},
      {"key", kess_ssl_set_rsa_key_file, "unable to load server private key from file '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    kess_test::log_capture each;
    c.setter(missing.c_str());
    EXPECT_EQ(kess_ssl_startup(), 0);
    EXPECT_NE(global_ssl_context, nullptr);
    EXPECT_TRUE(each.has(std::string("Error in init_ssl(), ") + c.message + missing + "'.\n")) << each.text();
    EXPECT_TRUE(each.has("No such file")) << each.text();
  }

  // Extra chain files count only beside a main chain file; the newest is
  // tried first.
  clear();
  kess_ssl_set_rsa_extra_chain_file(missing.c_str());
  EXPECT_EQ(kess_ssl_startup(), 1);
  clear();
  kess_test::log_capture extra;
  kess_ssl_set_rsa_chain_file(ca.c_str());
  kess_ssl_set_rsa_extra_chain_file(ca.c_str());
  kess_ssl_set_rsa_extra_chain_file(missing.c_str());
  EXPECT_EQ(kess_ssl_startup(), 0);
  EXPECT_TRUE(extra.has("Error in init_ssl(), unable to load server extra certificate chain from file '" + missing +
                        "'.\n"));
  clear();
  kess_ssl_set_rsa_chain_file(ca.c_str());
  kess_ssl_set_rsa_extra_chain_file(ca.c_str());
  EXPECT_EQ(kess_ssl_startup(), 1);
}

TEST_F(SslContext, SettersStoreCutPathsAndCipherLists) {
  const std::string long_path(600, 'p');
  kess_ssl_set_rsa_key_file(long_path.c_str());
  EXPECT_EQ(std::string(kess_ssl_rsa_key_filename), long_path.substr(0, 511));
  kess_ssl_set_rsa_key_file(nullptr);
  EXPECT_STREQ(kess_ssl_rsa_key_filename, "");
  kess_ssl_set_rsa_extra_chain_file(nullptr);
  EXPECT_EQ(kess_ssl_rsa_extra_cert_filnames, nullptr);

  EXPECT_STREQ(kess_ssl_require_null_auth(), "aNULL:HIGH:@STRENGTH");
  EXPECT_STREQ(global_ssl_cipher_parms, "aNULL:HIGH:@STRENGTH");
  EXPECT_STREQ(kess_ssl_allow_null_auth(), "HIGH:@STRENGTH");
  EXPECT_STREQ(kess_ssl_disable_null_auth(), "HIGH:@STRENGTH:!aNULL");

  static int hook_calls = 0;
  kess_ssl_set_entropy_function([] { hook_calls++; });
  EXPECT_EQ(kess_ssl_startup(), 1);
  EXPECT_EQ(hook_calls, 1);
  kess_ssl_set_entropy_function(nullptr);
}

TEST_F(SslContext, DiffieHellmanGroupsBySize) {
  struct {
    int key_length;
    int bits;  // 0: no group
    const char* warning;
  } cases[] = {
      {512, 512, "Warning in get_tmp_dh_callback(), requested short key length  512, export 0.\n"},
      {768, 768, "requested short key length  768"},
      {1024, 1024, nullptr},
      {1536, 1536, nullptr},
      {2048, 2048, nullptr},
      {3072, 3072, nullptr},
      {4096, 4096, nullptr},
      {2000, 0, "Warning in get_tmp_dh_callback(), unsupported key length 2000, export 0.\n"},
      {256, 0, "unsupported key length  256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key_length);
    kess_test::log_capture each;
    DH* dh = get_tmp_dh_callback(nullptr, 0, c.key_length);
    if (c.bits == 0) {
      EXPECT_EQ(dh, nullptr);
    } else {
      ASSERT_NE(dh, nullptr);
      EXPECT_EQ(DH_bits(dh), c.bits);
      EXPECT_EQ(get_tmp_dh_callback(nullptr, 1, c.key_length), dh);
      const BIGNUM* p = nullptr;
      const BIGNUM* g = nullptr;
      DH_get0_pqg(dh, &p, nullptr, &g);
      EXPECT_TRUE(BN_is_word(g, 2));
      if (c.bits == 512) {
        // The program's own group (the others are the RFC groups) must be a
        // safe prime: p and (p - 1) / 2 both prime.
        BIGNUM* q = BN_dup(p);
        BN_sub_word(q, 1);
        BN_rshift1(q, q);
        EXPECT_EQ(BN_check_prime(p, nullptr, nullptr), 1);
        EXPECT_EQ(BN_check_prime(q, nullptr, nullptr), 1);
        BN_free(q);
      }
    }
    if (c.warning)
      EXPECT_TRUE(each.has(c.warning)) << each.text();
    else
      EXPECT_EQ(each.text(), "");
  }
  EXPECT_EQ(ssl_get_dh2048(), ssl_get_dh2048());
}

}  // namespace
