// Starting other programs: opening a web address in the user's browser, and
// the launcher's helpers that start or become another program image.
#pragma once

// 1 while kess_http_fork waits for the URL opener, else 0.
extern int kess_core_system_libc_call_in_progress;

// Opens url in the user's browser with xdg-open (found on PATH, started
// without a shell, the address as its one argument, cut to 1016 characters).
// Waits for the opener only up to a short time: an opener that ends in that
// time gives 1 unless a signal killed it; one that is still running (it may
// stay until the browser closes) gives 1 and is collected in the background.
// An address that begins with "-" is refused. Returns 0 on failure.
int kess_http_fork(const char* url);
// How long kess_http_fork waits for the opener to end (milliseconds).
void kess_http_fork_set_wait_ms(int milliseconds);

// Makes image executable and starts it with argv in a detached child process
// (new session); returns 1 in the caller without waiting, 0 on failure.
int kess_fork_exec(const char* image, const char** argv);
// Makes image executable and replaces the running process with it; returns
// only on failure.
void kess_boot_exec(const char* image, const char** argv);
// 1 when image cannot be opened or is smaller than 100 bytes, else 0.
int kess_is_boot_file_bad(const char* image);
