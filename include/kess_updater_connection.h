// Where the sound-pack updater's HTTP requests go: plain HTTP to the game's
// web host on port 80. The request always names that host in its Host field;
// a test may send the connection itself to a loopback server instead.
#pragma once

class kess_http_downloader;

// The game's web host (a build setting).
const char* kess_updater_web_host();

// Sends every later updater connection to `address`:`port` instead of the
// host asked for and port 80; a null address restores the real values.
void kess_updater_set_connection_override(const char* address, int port);

// set_connection of the downloader for `host`, port 80, no TLS (or the
// override); non-zero when the address was found.
int kess_updater_set_connection(kess_http_downloader& downloader, const char* host);
