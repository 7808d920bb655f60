// The frame base, its icon bundle and the application's network start-up.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/bitmap.h>

#include <cerrno>
#include <csignal>

#include "gui_test.h"
#include "kess_frame.h"
#include "kess_gui_app.h"
#include "kess_ssl.h"

namespace {

kess_frame* make_frame(const wxString& title) {
  return new kess_frame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(200, 100), wxDEFAULT_FRAME_STYLE);
}

}  // namespace

// Icons are process-wide: the order of the steps matters.
TEST(KessFrame, NameAndIconsFollowTheApplication) {
  kess_frame* plain = make_frame("Map");
  EXPECT_EQ(plain->GetName(), "kess frame Map");
  EXPECT_EQ(plain->GetTitle(), "Map");
  EXPECT_EQ(kess_gui_app::kess_gui_app_get_frame_icon_bundle(), nullptr);
  EXPECT_TRUE(plain->GetIcons().IsEmpty());

  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(16, 16, 32));
  kess_gui_app::kess_gui_app_set_frame_icon(icon);
  ASSERT_NE(kess_gui_app::kess_gui_app_get_frame_icon_bundle(), nullptr);
  kess_frame* later = make_frame("");
  EXPECT_EQ(later->GetName(), "kess frame ");
  EXPECT_EQ(later->GetIcons().GetIconCount(), 1u);
  EXPECT_TRUE(plain->GetIcons().IsEmpty());  // existing frames keep theirs

  plain->Destroy();
  later->Destroy();
  kess_test::pump_events(20);
}

TEST(KessGuiApp, NetworkStartupIgnoresSigpipe) {
  std::signal(SIGPIPE, SIG_DFL);
  EXPECT_EQ(kess_gui_app::kess_gui_app_network_startup(), 1);
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);

  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  close(fds[1]);
  errno = 0;
  EXPECT_EQ(write(fds[0], "x", 1), -1);  // the process survives
  EXPECT_EQ(errno, EPIPE);
  close(fds[0]);
}

TEST(KessGuiApp, FailedTlsStartupIsReportedAndSigpipeStaysIgnored) {
  std::signal(SIGPIPE, SIG_DFL);
  kess_ssl_set_rsa_chain_file("/nonexistent/chain.pem");
  EXPECT_EQ(kess_gui_app::kess_gui_app_network_startup(), 0);
  kess_ssl_set_rsa_chain_file(nullptr);
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}
