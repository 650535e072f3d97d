// Places a window's controls from their designed positions on any platform.
// The design gives every control a rectangle in pixels for a 96-dpi screen
// whose window font measures 13 pixels high. Native controls differ in size
// from one toolkit to another (GTK's buttons and edits are much taller than
// Windows' ones, its fonts wider), so the design is scaled by the measured
// font height and then adjusted until no control clips its content and no two
// controls overlap, keeping the designed arrangement:
// - Controls whose designed rows overlap form one row. A row grows to its
//   tallest control and pushes the rows below it down; the designed gaps
//   between rows stay. A control designed as tall as its row stays as tall
//   as it; any other keeps its place within the row (centred when the design
//   centres it, else at the same relative height).
// - When the controls of a row no longer fit side by side, all horizontal
//   positions and widths of the window are stretched by one common factor,
//   so that columns stay aligned and the window keeps its proportions.
// - A control designed against the right edge stays against it.
// - A caption label sits left of the control it names, at the designed gap,
//   centred on that control's height.
// - A container (a group box) is laid out the same way inside, below the room
//   that its own caption takes, and grows to hold its controls.
// Pure geometry: it knows nothing of the window toolkit.
#pragma once

#include <vector>

namespace layout {

struct Size {
  int w = 0;
  int h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Sizing {
  kAtLeastDesign,  // the designed size, grown to the best size where that is larger
  kText,           // a label that sizes itself to its text: exactly the best size
};

struct Item {
  Rect design;  // at 96 dpi for a 13-pixel font, relative to the parent's client area
  Size best;    // what the control needs to show all of its content, in real pixels
  Sizing sizing = Sizing::kAtLeastDesign;
  int parent = -1;      // index of the enclosing container item, -1 for the window
  int captionFor = -1;  // for a caption label: index of the control it names
  int topInset = 0;     // for a container: real pixels its own caption takes at the top

  Rect placed;  // the result, relative to the parent's client area
};

// Places every item and returns the window's client size. designClient is
// the designed client size; scale the measured font height divided by 13.
// Items must be given parents before children; a caption's control and the
// caption share a parent.
Size Arrange(Size designClient, double scale, std::vector<Item>& items);

}  // namespace layout
