/*
 * Builds the fixtures and probes the window tests share: generated Weather Display logs, event
 * pumping, screen read-back and a layout check. MainLog and IndoorLog both go through Log, so line
 * i of each carries the same timestamp. CaptureScreen reads pixels from the X server when built
 * with Xlib, otherwise from the toolkit's screen device context; IsFlat tells whether a capture
 * shows anything drawn. LayoutProblems walks child windows recursively and collects a text for
 * each fault it finds.
 */
#include "ui_test_support.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/statbox.h>

#include <cstdio>

#ifdef WD2BREVLO_CAPTURE_WITH_XLIB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

// Line i lies i*10 minutes after midnight of day 1: i=150 gives 1500 minutes, so day 2, hour 1,
// minute 0; line writes at most 200 bytes into buffer.
template <typename LineFn>
std::string Log(const char* header, int lines, LineFn line) {
  std::string text = header;
  char buffer[200];
  for (int i = 0; i < lines; ++i) {
    const int minutes = i * 10;
    const int day = 1 + minutes / (24 * 60);
    line(buffer, sizeof buffer, i, day, minutes / 60 % 24, minutes % 60);
    text += buffer;
  }
  return text;
}

}  // namespace

std::string MainLog(int lines) {
  // i=0 writes day 1, 00:00, temperature 30.0, humidity 60, direction 0.
  return Log(
      "day month year hour minute temperature humidity dewpoint barometer windspeed "
      "gustspeed direction rainlastmin dailyrain monthlyrain yearlyrain heatindex\r\n",
      lines, [](char* out, std::size_t size, int i, int day, int hour, int minute) {
        // Whole numbers only, so that the process's locale cannot
        // change the decimal point.
        std::snprintf(out, size,
                      "%2d  1 2013 %2d %2d %3d.%d %3d %3d.%d 29.%03d %2d.%d %2d.%d %3d  "
                      "0.000  0.%03d  0.500  1.000 %3d.%d\r\n",
                      day, hour, minute, 30 + i % 20, i % 10, 60 + i % 30, 25 + i % 10, i % 3,
                      900 + i % 7 * 10, 3 + i % 9, i % 10, 8 + i % 11, i % 4, i * 17 % 360,
                      i % 5 * 10, 30 + i % 20, i % 10);
      });
}

std::string IndoorLog(int lines) {
  return Log("day month year hour minute temperature humidity\r\n", lines,
             [](char* out, std::size_t size, int i, int day, int hour, int minute) {
               // i=5 gives 69.5 degrees and humidity 45, at 00:50 of day 1.
               std::snprintf(out, size, "%2d  1 2013 %2d %2d %3d.%d %3d\r\n", day, hour, minute,
                             68 + i % 4, i % 10, 40 + i % 10);
             });
}

void Settle() {
  // Each Yield handles what is pending at that moment; the flag makes a nested call return instead
  // of yielding again.
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

wxImage CaptureScreen(const wxRect& rect) {
#ifdef WD2BREVLO_CAPTURE_WITH_XLIB
  // Read from the X server over a connection of its own: GTK's screen
  // device context can hand back an earlier picture of the program's own
  // windows.
  static Display* const display = XOpenDisplay(nullptr);
  if (display != nullptr) {
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                             AllPlanes, ZPixmap);
    // When XGetImage fails, the code falls through to the device-context path.
    if (shot != nullptr) {
      wxImage image(rect.width, rect.height);
      for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
          const unsigned long pixel = XGetPixel(shot, x, y);
          // Reads red, green and blue from bits 16-23, 8-15 and 0-7 of each pixel.
          image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
        }
      }
      XDestroyImage(shot);
      return image;
    }
  }
#endif
  wxBitmap bitmap(rect.width, rect.height, 24);
  wxMemoryDC memory(bitmap);
  wxScreenDC screen;
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  // The bitmap is released from the memory DC before it is converted.
  memory.SelectObject(wxNullBitmap);
  return bitmap.ConvertToImage();
}

bool IsFlat(const wxImage& image) {
  const unsigned char* rgb = image.GetData();
  const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
  // Compares every byte with the same channel of the first pixel; an image of zero or one pixel
  // counts as flat.
  for (std::size_t i = 3; i < bytes; ++i) {
    if (rgb[i] != rgb[i % 3]) return false;
  }
  return true;
}

void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  // Runs the button's handlers synchronously; a command event left unhandled there goes on to its
  // parents.
  button->ProcessWindowEvent(click);
}

namespace {

std::string Describe(wxWindow* control) {
  const wxRect r = control->GetRect();
  return wxString(control->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
         control->GetLabel().utf8_string() + "\" at " + std::to_string(r.x) + "," +
         std::to_string(r.y) + " size " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// A group box frames the controls that lie within it: they must keep clear
// of its caption and of its edges.
bool Framed(wxWindow* box, wxWindow* control, std::vector<std::string>& problems) {
  auto* staticBox = dynamic_cast<wxStaticBox*>(box);
  // Returns false when box is no group box or does not wholly contain control, so the caller
  // checks the pair for overlap instead.
  if (staticBox == nullptr || !box->GetRect().Contains(control->GetRect())) return false;
  int top = 0, other = 0;
  staticBox->GetBordersForSizer(&top, &other);
  const wxRect r = box->GetRect();
  constexpr int kEdge = 2;
  // Box at 10,10, 200x100 with a top border of 18 gives an inside of 12,28, 196x80.
  const wxRect inside(r.x + kEdge, r.y + top, r.width - 2 * kEdge, r.height - top - kEdge);
  if (!inside.Contains(control->GetRect())) {
    problems.push_back(Describe(control) + " touches the caption or edge of " + Describe(box));
  }
  return true;
}

void CheckChildren(wxWindow& parent, std::vector<std::string>& problems) {
  std::vector<wxWindow*> children;
  for (wxWindow* child : parent.GetChildren()) {
    // Top-level children are separate windows, not part of this layout.
    if (!child->IsTopLevel()) children.push_back(child);
  }
  const wxRect area(wxPoint(0, 0), parent.GetClientSize());
  for (std::size_t i = 0; i < children.size(); ++i) {
    wxWindow* child = children[i];
    const wxRect rect = child->GetRect();
    if (!area.Contains(rect)) problems.push_back(Describe(child) + " extends beyond its parent");
    // Drops any cached best size so a label changed since the last layout is measured afresh.
    child->InvalidateBestSize();
    const wxSize best = child->GetBestSize();
    if (best.x > rect.width || best.y > rect.height) {
      problems.push_back(Describe(child) + " needs " + std::to_string(best.x) + "x" +
                         std::to_string(best.y));
    }
    // Starting at i+1 checks each pair once, in both directions through Framed.
    for (std::size_t j = i + 1; j < children.size(); ++j) {
      wxWindow* other = children[j];
      if (Framed(child, other, problems) || Framed(other, child, problems)) continue;
      if (rect.Intersects(other->GetRect())) {
        problems.push_back(Describe(child) + " overlaps " + Describe(other));
      }
    }
    CheckChildren(*child, problems);
  }
}

}  // namespace

std::vector<std::string> LayoutProblems(wxWindow& window) {
  std::vector<std::string> problems;
  CheckChildren(window, problems);
  return problems;
}
