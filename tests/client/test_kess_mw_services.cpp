// Which addresses the browser is given.
#include <gtest/gtest.h>

#include "kess_mw.h"

namespace {

TEST(BrowserAddress, OnlyWebAndFtpAddressesReachTheOpener) {
  const struct {
    const char* url;
    const char* opened;  // null: refused
  } cases[] = {
      {"http://embermoor.example/maps?tq", "http://embermoor.example/maps?tq"},
      {"HTTPS://example.org/x", "HTTPS://example.org/x"},
      {"ftp://files.example.org/a.zip", "ftp://files.example.org/a.zip"},
      {"www.example.org/forum", "http://www.example.org/forum"},
      {"localhost:8080/help", "http://localhost:8080/help"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:someone@example.org", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"-e sh", nullptr},
      {"../../bin/sh", nullptr},
      {"~/.bashrc", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url ? c.url : "(null)");
    Buffer out;
    // The return value is 1 when an address is accepted and 0 when it is refused.
    EXPECT_EQ(kess_browser_address(c.url, out), c.opened ? 1 : 0);
    // A refused address must also leave the buffer empty, not just return 0.
    EXPECT_STREQ(out.get_text(), c.opened ? c.opened : "");
  }
}

}  // namespace
