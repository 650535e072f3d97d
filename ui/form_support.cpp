/*
 * Places and decorates the program's windows with wxWidgets: fonts, control layout, centring and
 * the icon. ArrangeControls measures each control's best size and hands it to layout::Arrange,
 * scaled by the client font height. It then shifts box-relative results into client coordinates
 * before sizing each control.
 */
#include "ui/form_support.h"

#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/statbox.h>

#include <algorithm>
#include <climits>

#ifndef __WXMSW__
#include "ui/app_icon_png.h"
#endif

namespace ui {

wxFont DesignFont(const wxString& faceName, int pointSize) {
  wxFontInfo info(pointSize);
  info.Family(wxFONTFAMILY_SWISS);
  if (wxFontEnumerator::IsValidFacename(faceName)) info.FaceName(faceName);
  return wxFont(info);
}

wxSize ArrangeControls(wxWindow& client, layout::Size designClient,
                       const std::vector<Placement>& placements) {
  // A window absent from the list, including null, gives -1, which layout reads as "in the client
  // window" or "names no control".
  auto indexOf = [&](const wxWindow* window) {
    for (std::size_t i = 0; i < placements.size(); ++i) {
      if (placements[i].control == window) return static_cast<int>(i);
    }
    return -1;
  };
  std::vector<layout::Item> items(placements.size());
  for (std::size_t i = 0; i < placements.size(); ++i) {
    wxWindow* control = placements[i].control;
    // Drops any cached size so that a changed font or label is measured afresh when the window is
    // arranged again after showing.
    control->InvalidateBestSize();
    wxSize best = control->GetBestSize();
    if (!placements[i].roomFor.empty()) {
      // The best size less the text is what the control adds around it.
      const int around = best.x - control->GetTextExtent(control->GetLabel()).x;
      // Example: best width 60 with a 40-pixel label leaves 20 around; a roomFor text 55 wide
      // needs 75, so best.x becomes 75.
      best.x = std::max(best.x, control->GetTextExtent(placements[i].roomFor).x + around);
    }
    layout::Item& item = items[i];
    item.design = placements[i].design;
    item.best = {best.x, best.y};
    item.sizing = placements[i].sizing;
    item.parent = indexOf(placements[i].insideOf);
    item.captionFor = indexOf(placements[i].captionFor);
    if (auto* box = dynamic_cast<wxStaticBox*>(control)) {
      int other = 0;
      // Only the top border is kept, as the room the box's caption takes above its contents.
      box->GetBordersForSizer(&item.topInset, &other);
    }
  }
  // The design is drawn for a window font 13 pixels high.
  const double scale = client.GetCharHeight() / 13.0;
  const layout::Size size = layout::Arrange(designClient, scale, items);
  // From positions inside a box to positions in the client window; a box
  // comes before what it frames.
  for (std::size_t i = 0; i < placements.size(); ++i) {
    layout::Rect& r = items[i].placed;
    // A box comes before what it frames, so its own position here is already client-relative.
    if (items[i].parent >= 0) {
      r.x += items[items[i].parent].placed.x;
      r.y += items[items[i].parent].placed.y;
    }
    placements[i].control->SetSize(r.x, r.y, r.w, r.h);
  }
  return wxSize(size.w, size.h);
}

void CentreOver(wxWindow& window, const wxWindow& other) {
  const wxRect over = other.GetScreenRect();
  const wxSize size = window.GetSize();
  // Start from INT_MAX so that the least left and top over all displays win, such as x = -1920 for
  // a monitor left of the main one.
  int left = INT_MAX;
  int top = INT_MAX;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect screen = wxDisplay(i).GetGeometry();
    left = std::min(left, screen.x);
    top = std::min(top, screen.y);
  }
  // Example: other at x = 100, 200 wide, and a window 400 wide gives 100 + (200 - 400) / 2 = 0,
  // kept unless the desktop starts further right.
  window.Move(std::max(left, over.x + (over.width - size.x) / 2),
              std::max(top, over.y + (over.height - size.y) / 2));
}

wxIcon ApplicationIcon() {
#ifdef __WXMSW__
  // The program's resources carry the icon (app/resources/wd2brevlo.rc.in).
  return wxIcon("wd2brevlo", wxBITMAP_TYPE_ICO_RESOURCE, 32, 32);
#else
  // The check keeps repeated calls from registering a second PNG handler.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(kAppIconPng, sizeof kAppIconPng);
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(wxImage(stream, wxBITMAP_TYPE_PNG)));
  return icon;
#endif
}

}  // namespace ui
