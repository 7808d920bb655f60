// The updater's connection target and its override.
#include "kess_updater_connection.h"

#include <mutex>
#include <string>

#include "kess_http_downloader.h"

namespace {

// Guards override_address and override_port so a connect never reads a half-updated pair.
std::mutex override_mutex;
std::string override_address;  // empty: no override
int override_port = 80;

}  // namespace

const char* kess_updater_web_host() { return EMBERMOOR_WEB_HOST; }

// A null address clears the override and puts the port back to 80.
void kess_updater_set_connection_override(const char* address, int port) {
  std::lock_guard<std::mutex> lock(override_mutex);
  override_address = address ? address : "";
  override_port = address ? port : 80;
}

// The override is copied under the lock and the connection made outside it; with no override the
// given host is used on port 80.
int kess_updater_set_connection(kess_http_downloader& downloader, const char* host) {
  std::string address;
  int port = 80;
  {
    std::lock_guard<std::mutex> lock(override_mutex);
    address = override_address;
    port = override_port;
  }
  if (address.empty()) return downloader.set_connection(host, 80, 0);
  return downloader.set_connection(address.c_str(), port, 0);
}
