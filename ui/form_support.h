// What the two windows share: their fonts, the placing of their controls
// from the designed pixel positions, centring, and the application icon.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "ui/layout.h"

namespace ui {

// A font of the given face and size, regular. Where the system lacks the
// face, its own sans-serif font in that size takes its place.
wxFont DesignFont(const wxString& faceName, int pointSize);

// A caption as written in the source code (UTF-8), independent of the
// process's locale.
inline wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }
inline wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// One control's designed place. All controls are children of one client
// window. A group box and the controls it frames are siblings, the box
// created first: toolkits disagree on where the children of a box sit
// (GTK counts from below the caption), but not on siblings.
struct Placement {
  wxWindow* control = nullptr;
  layout::Rect design;  // at 96 dpi for a 13-pixel window font, relative to insideOf
  layout::Sizing sizing = layout::Sizing::kAtLeastDesign;
  wxWindow* captionFor = nullptr;  // set for a label that names this control
  wxWindow* insideOf = nullptr;    // the group box that frames it, listed before it
  wxString roomFor = {};  // a label whose text changes: room for this text too, in its font
};

// Places the controls as layout::Arrange describes, scaled by the height of
// client's font over 13 pixels, and returns the client size the window
// needs. Call it once the window is shown: some toolkits (GTK) give the
// controls' true sizes only then.
wxSize ArrangeControls(wxWindow& client, layout::Size designClient,
                       const std::vector<Placement>& placements);

// Centres window over other, but not beyond the desktop's left or top edge.
void CentreOver(wxWindow& window, const wxWindow& other);

// The program's 32 x 32 icon, carried inside the program.
wxIcon ApplicationIcon();

}  // namespace ui
