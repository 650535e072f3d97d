#include "ui/map_picture.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/utils.h>

#ifdef WD2BREVLO_CAPTURE_WITH_XLIB
#include <X11/Xlib.h>
#endif

#include <algorithm>

#include "ui_test_support.h"

namespace {

#ifdef WD2BREVLO_CAPTURE_WITH_XLIB
TEST(MapPicture, IsOnTheScreenTheMomentTheWindowIsMapped) {
  // No window manager here: the X server maps the window as soon as it
  // reads the request, and GTK paints it only once its events run.
  auto* frame =
      new wxFrame(nullptr, wxID_ANY, "picture", wxPoint(120, 90), wxDefaultSize, wxCAPTION);
  frame->SetClientSize(160, 90);
  wxBitmap picture(frame->GetClientSize());
  {
    wxMemoryDC dc(picture);
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLUE_BRUSH);
    dc.DrawRectangle(20, 10, 50, 30);
  }
  ASSERT_TRUE(ui::ShowPictureWhenMapped(*frame, picture));
  frame->Show();
  XSync(static_cast<Display*>(wxGetX11Display()), False);
  const wxImage shown = CaptureScreen(wxRect(frame->GetScreenPosition(), frame->GetClientSize()));
  const wxImage expected = picture.ConvertToImage();
  ui::ForgetMapPicture(*frame);
  frame->Destroy();

  ASSERT_EQ(shown.GetSize(), expected.GetSize());
  EXPECT_TRUE(std::equal(shown.GetData(),
                         shown.GetData() + shown.GetWidth() * shown.GetHeight() * 3,
                         expected.GetData()));
}
#endif

}  // namespace
