// The frame base and the application's frame icon bundle.
#include <gtest/gtest.h>
#include <wx/bitmap.h>

#include "gui_test.h"
#include "kess_frame.h"
#include "kess_gui_app.h"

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
