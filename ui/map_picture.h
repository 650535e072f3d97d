// What the screen shows of a top-level window from the moment it appears.
// Without a compositing window manager, an X window that has just been
// mapped shows nothing of its own (what lay beneath it, or black) until its
// program has painted it, while the X server paints a window's background
// picture itself, as part of the map. Does something on GTK over X11 only.
#pragma once

#include <wx/bitmap.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <functional>

namespace ui {

// Gives the X window of window, a top-level window not yet shown, picture
// as its background: a picture of its client area as painted, which the X
// server then shows with the map. Returns whether it could (not elsewhere
// than on GTK over X11, nor for a visual other than true colour).
bool ShowPictureWhenMapped(wxTopLevelWindow& window, const wxBitmap& picture);

// Once window is painted: leaves its X window without a background again,
// as GTK has it, so that what it later uncovers is painted by GTK alone.
void ForgetMapPicture(wxTopLevelWindow& window);

// Has done called each time GTK gives control its style anew. GTK does so
// as the window is first shown, just before mapping it: only from then on
// does control have its own font and true size. Never called elsewhere.
void WhenStyled(wxWindow& control, std::function<void()> done);

}  // namespace ui
