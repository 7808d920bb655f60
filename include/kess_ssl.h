// The process-wide TLS context: created once at start-up by kess_ssl_startup,
// shared by every TLS connection of kess_tcp_socket.
//
// The context verifies the peer's certificate against the system trust store
// (OpenSSL's default paths, which honour SSL_CERT_FILE and SSL_CERT_DIR);
// each connection names the host it expects (kess_tcp_socket::set_ssl_host_name).
// The setters below must run before kess_ssl_startup; the client calls none
// of them (they serve the server role of the library).
#pragma once

#include <openssl/ssl.h>

struct extra_desc;

extern SSL_CTX* global_ssl_context;
extern const char* global_ssl_cipher_parms;

extern char kess_ssl_rsa_key_filename[512];
extern char kess_ssl_rsa_cert_filename[512];
extern char kess_ssl_rsa_chain_filename[512];
extern extra_desc* kess_ssl_rsa_extra_cert_filnames;
extern void (*kess_ssl_extra_entropy_function)();

// Creates and configures global_ssl_context; 1 on success, 0 on failure.
int kess_ssl_startup();

// Switch the cipher list used by contexts and connections created afterwards;
// each returns the new list.
const char* kess_ssl_require_null_auth();
const char* kess_ssl_allow_null_auth();
const char* kess_ssl_disable_null_auth();

// A null path stores "" (none); paths are cut to 511 characters.
void kess_ssl_set_rsa_key_file(const char* path);
void kess_ssl_set_rsa_cert_file(const char* path);
void kess_ssl_set_rsa_chain_file(const char* path);
// Adds a further chain file at the head of the extra list (a null path is ignored).
void kess_ssl_set_rsa_extra_chain_file(const char* path);
void kess_ssl_set_entropy_function(void (*function)());

// The temporary Diffie-Hellman callback and the cached safe-prime groups
// (generator 2). The objects are owned here and never freed.
DH* get_tmp_dh_callback(SSL* ssl, int is_export, int key_length);
DH* ssl_get_dh0512();
DH* ssl_get_dh0768();
DH* ssl_get_dh1024();
DH* ssl_get_dh1536();
DH* ssl_get_dh2048();
DH* ssl_get_dh3072();
DH* ssl_get_dh4096();
