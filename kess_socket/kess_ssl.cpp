// The process-wide TLS context and its settings.
#include "kess_ssl.h"

#include <openssl/err.h>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_extra_desc.h"
#include "kess_socket_private.h"
#include "kess_string.h"

// Created by kess_ssl_startup and null until then; ssl_try_connect in the TCP socket refuses to
// start TLS while it is null.
SSL_CTX* global_ssl_context = nullptr;
// Applied to the context at startup and again to each new connection, so switching it between
// connections affects later connections.
const char* global_ssl_cipher_parms = "HIGH:@STRENGTH:!aNULL";

// An empty path means the file is not configured and kess_ssl_startup skips it; store_path
// truncates paths to the size of these fields.
char kess_ssl_rsa_key_filename[512];
char kess_ssl_rsa_cert_filename[512];
char kess_ssl_rsa_chain_filename[512];
// Newest entry first, because kess_ssl_set_rsa_extra_chain_file prepends.
extra_desc* kess_ssl_rsa_extra_cert_filnames = nullptr;
// Called once by kess_ssl_startup before any certificate or key is loaded.
void (*kess_ssl_extra_entropy_function)() = nullptr;

// ERR_get_error removes the error it reports, so repeated calls walk the queue from oldest to
// newest.
void kess_ssl_oldest_error_text(char* out, size_t size) {
  if (!out || size == 0) return;
  ERR_error_string_n(ERR_get_error(), out, size);
}

namespace {

void notify_startup(const char* text) { library_code_notify(text, KESS_NOTIFY_STARTUP, KESS_MODULE_TLS); }

void notify_startup_openssl_error() {
  char text[256];
  kess_ssl_oldest_error_text(text, sizeof(text));
  notify_startup(text);
}

// Reports a file that could not be loaded: the message with the file name,
// then the OpenSSL text.
void notify_file_failure(const char* format, const char* path) {
  // The format must take exactly one %s, which receives path.
  Buffer msg;
  msg.add_printf(format, path);
  notify_startup(msg.get_text());
  notify_startup_openssl_error();
}

// A null path empties the field, which switches that file off for startup.
void store_path(char* field, const char* path) {
  if (!path) {
    field[0] = 0;
    return;
  }
  safe_strcpy(field, path, 512);
}

}  // namespace

// Must run after the setters below and before any TLS connection. Each step returns 0 at its first
// failure after reporting the OpenSSL error text; later steps that fail leave the partly
// configured context in global_ssl_context.
int kess_ssl_startup() {
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  const SSL_METHOD* method = TLS_method();
  if (!method) {
    notify_startup_openssl_error();
    return 0;
  }
  global_ssl_context = SSL_CTX_new(method);
  if (!global_ssl_context) {
    notify_startup_openssl_error();
    return 0;
  }
  SSL_CTX* ctx = global_ssl_context;
  // A server that closes without a TLS goodbye reads as an orderly close;
  // writes may be partial and retried from a buffer that has moved.
  SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv2 | SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  // The cipher string is read here, so a null-auth switch made after startup reaches only new
  // connections, through ssl_try_connect.
  if (SSL_CTX_set_cipher_list(ctx, global_ssl_cipher_parms) != 1) {
    notify_startup_openssl_error();
    return 0;
  }
  // The peer must prove who it is: its certificate chain is checked against
  // the system trust store (SSL_CERT_FILE and SSL_CERT_DIR are honoured).
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
    notify_startup_openssl_error();
    return 0;
  }
  if (kess_ssl_extra_entropy_function) kess_ssl_extra_entropy_function();
  kess_ssl_register_tmp_dh_callback(ctx);

  // The extra chain files are loaded only when a main chain file is set, and all of them are added
  // as trust locations for verification.
  if (kess_ssl_rsa_chain_filename[0]) {
    if (SSL_CTX_load_verify_locations(ctx, kess_ssl_rsa_chain_filename, nullptr) != 1) {
      notify_file_failure("Error in init_ssl(), unable to load server certificate chain from file '%s'.",
                          kess_ssl_rsa_chain_filename);
      return 0;
    }
    for (const extra_desc* e = kess_ssl_rsa_extra_cert_filnames; e; e = e->next) {
      if (!e->s_text) continue;
      if (SSL_CTX_load_verify_locations(ctx, e->s_text, nullptr) != 1) {
        notify_file_failure("Error in init_ssl(), unable to load server extra certificate chain from file '%s'.",
                            e->s_text);
        return 0;
      }
    }
  }
  // The certificate and the key are loaded independently; each is loaded only when its path is
  // set.
  if (kess_ssl_rsa_cert_filename[0] &&
      SSL_CTX_use_certificate_file(ctx, kess_ssl_rsa_cert_filename, SSL_FILETYPE_PEM) != 1) {
    notify_file_failure("Error in init_ssl(), unable to load server certificate from file '%s'.",
                        kess_ssl_rsa_cert_filename);
    return 0;
  }
  if (kess_ssl_rsa_key_filename[0] &&
      SSL_CTX_use_PrivateKey_file(ctx, kess_ssl_rsa_key_filename, SSL_FILETYPE_PEM) != 1) {
    notify_file_failure("Error in init_ssl(), unable to load server private key from file '%s'.",
                        kess_ssl_rsa_key_filename);
    return 0;
  }
  return 1;
}

// Each switch stores the new cipher string and returns it.
const char* kess_ssl_require_null_auth() { return global_ssl_cipher_parms = "aNULL:HIGH:@STRENGTH"; }
const char* kess_ssl_allow_null_auth() { return global_ssl_cipher_parms = "HIGH:@STRENGTH"; }
const char* kess_ssl_disable_null_auth() { return global_ssl_cipher_parms = "HIGH:@STRENGTH:!aNULL"; }

void kess_ssl_set_rsa_key_file(const char* path) { store_path(kess_ssl_rsa_key_filename, path); }
void kess_ssl_set_rsa_cert_file(const char* path) { store_path(kess_ssl_rsa_cert_filename, path); }
void kess_ssl_set_rsa_chain_file(const char* path) { store_path(kess_ssl_rsa_chain_filename, path); }

// The path is duplicated, so the caller's string need not outlive the call; a null path or a
// failed record allocation adds nothing.
void kess_ssl_set_rsa_extra_chain_file(const char* path) {
  if (!path) return;
  extra_desc* record = get_extra_struct();
  if (!record) return;
  record->s_text = kess_string_dup(path);
  record->next = kess_ssl_rsa_extra_cert_filnames;
  kess_ssl_rsa_extra_cert_filnames = record;
}

void kess_ssl_set_entropy_function(void (*function)()) { kess_ssl_extra_entropy_function = function; }
