// Helpers for the window tests: a temporary folder on disk, Weather Display
// logs written into it, letting the windows settle, what the screen shows,
// and a look at where and how large controls are.
#pragma once

#include <wx/image.h>
#include <wx/window.h>

#include "platform/testing/temp_folder.h"

#include <string>
#include <vector>

using platform::testing::TempFolder;

// A Weather Display main log of January 2013: the header and `lines` data
// lines, ten minutes apart.
std::string MainLog(int lines);
// Its indoor companion, line for line.
std::string IndoorLog(int lines);

// Lets the windows handle what is pending (showing, sizing, painting).
void Settle();

// What the screen shows in rect (screen coordinates), read back from the
// display, as a user would see it.
wxImage CaptureScreen(const wxRect& rect);
// Whether every pixel of image has the same colour.
bool IsFlat(const wxImage& image);

// Clicks a button through the toolkit's own event, as a user's click does.
void Click(wxWindow* button);

// What is wrong with the arrangement of the controls inside window: any
// control that extends beyond its parent, is smaller than its best size, or
// overlaps a sibling other than a group box that frames it clear of its
// caption and edges. Empty when all is well.
std::vector<std::string> LayoutProblems(wxWindow& window);
