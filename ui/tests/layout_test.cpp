/*
 * Checks layout::Arrange against one small case per layout rule. Each case gives the designed
 * client size, a font scale and items built by Control, Label or Box, along with the placed
 * rectangles and client size it should produce. The parameterised test arranges a copy of the
 * case's items, then compares the returned client size and each item's placed rectangle. RuleName
 * turns a case's rule text into the test's name, so a failure reads as the rule it breaks.
 */
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using layout::Item;
using layout::Rect;
using layout::Size;
using layout::Sizing;

// designClient and each item's design rectangle are in design units, before scale is applied.
// placed holds the expected rectangle of each item in the same order as items, and client is the
// expected returned size.
struct Case {
  const char* what;
  Size designClient;
  double scale;
  std::vector<Item> items;
  std::vector<Rect> placed;
  Size client;
};

// parent is the index, within the same vector, of the item that encloses this one (0 for the
// controls inside the Box in the box case), or -1 for none. Sizing keeps whatever Item starts
// with.
Item Control(Rect design, Size best, int parent = -1) {
  Item item;
  item.design = design;
  item.best = best;
  item.parent = parent;
  return item;
}

// Labels are sized by their text (Sizing::kText). captionFor is the index of the control the label
// captions, as 1 in the caption case, or -1 for none.
Item Label(Rect design, Size best, int captionFor = -1) {
  Item item = Control(design, best);
  item.sizing = Sizing::kText;
  item.captionFor = captionFor;
  return item;
}

// A box asks for no size of its own (best 0 x 0). topInset is the room kept at its top for its
// caption: 20 in the box case, which is why the inner controls move from y 16 to 23.
Item Box(Rect design, int topInset) {
  Item item = Control(design, {0, 0});
  item.topInset = topInset;
  return item;
}

// One rule of the layout each, so that a failure names the rule it breaks.
const std::vector<Case> kRules = {
    {"controls that fit keep their designed places",
     {200, 100},
     1.0,
     {Control({10, 10, 50, 20}, {40, 15}), Control({10, 50, 80, 30}, {80, 30})},
     {{10, 10, 50, 20}, {10, 50, 80, 30}},
     {200, 100}},
    {"a larger font scales everything",
     {200, 100},
     2.0,
     {Control({10, 10, 50, 20}, {40, 15}), Control({10, 50, 80, 30}, {80, 30})},
     {{20, 20, 100, 40}, {20, 100, 160, 60}},
     {400, 200}},
    {"a taller control pushes the rows below it down by its growth",
     {200, 100},
     1.0,
     {Control({10, 10, 50, 20}, {40, 30}), Control({10, 50, 80, 30}, {80, 30})},
     {{10, 10, 50, 30}, {10, 60, 80, 30}},
     {200, 110}},
    {"a shorter neighbour is centred in a taller row",
     {200, 100},
     1.0,
     {Label({10, 13, 40, 13}, {40, 13}), Control({60, 10, 50, 20}, {50, 40})},
     {{10, 24, 40, 13}, {60, 10, 50, 40}},
     {200, 120}},
    // Label and button would overlap: every horizontal position and width is
    // stretched by (150 + 6) / (120 - 10), the label's width and the
    // largest gap kept over the designed distance between their left edges.
    {"a label too wide for its row stretches the window's width",
     {200, 100},
     1.0,
     {Label({10, 10, 100, 13}, {150, 13}), Control({120, 10, 50, 20}, {40, 20})},
     {{14, 10, 150, 13}, {170, 10, 71, 20}},
     {284, 100}},
    {"a caption sits left of its control at the designed gap",
     {300, 100},
     1.0,
     {Label({60, 14, 34, 13}, {40, 13}, 1), Control({97, 10, 100, 21}, {60, 27})},
     {{54, 17, 40, 13}, {97, 10, 100, 27}},
     {300, 106}},
    {"a control against the right edge stays against it",
     {200, 100},
     1.0,
     {Control({10, 10, 50, 20}, {40, 20}), Control({142, 70, 50, 22}, {60, 22})},
     {{10, 10, 50, 20}, {132, 70, 60, 22}},
     {200, 100}},
    {"a box grows around a taller control and stays clear of its caption",
     {200, 100},
     1.0,
     {Box({10, 10, 100, 60}, 20), Control({10, 16, 30, 40}, {30, 50}, 0),
      Control({50, 16, 30, 40}, {30, 20}, 0), Control({10, 80, 30, 10}, {30, 10})},
     {{10, 10, 100, 77}, {10, 23, 30, 50}, {50, 23, 30, 50}, {10, 97, 30, 10}},
     {200, 117}},
};

// Shown for a failing case: its rule.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// The fixture only carries a Case as its parameter; all the work is in the test body.
class Arrange : public testing::TestWithParam<Case> {};

TEST_P(Arrange, PlacesControlsByTheRule) {
  const Case& c = GetParam();
  // Arrange writes each item's placed rectangle back into the vector, so it works on a copy of the
  // const parameter.
  std::vector<Item> items = c.items;
  // In the wide-label case the factor is 156 / 110, about 1.418. The label's x of 10 becomes 14,
  // the button's x of 120 becomes 170 and its width of 50 becomes 71, and the client width of 200
  // becomes 284.
  const Size client = layout::Arrange(c.designClient, c.scale, items);
  EXPECT_EQ(client, c.client);
  // This is an ASSERT rather than an EXPECT because the loop below indexes both vectors, so a
  // count mismatch has to stop the test.
  ASSERT_EQ(items.size(), c.placed.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The index is streamed so that a failure names which item was misplaced.
    EXPECT_EQ(items[i].placed, c.placed[i]) << "item " << i;
  }
}

// The test's name is the rule, in words joined by underscores.
std::string RuleName(const testing::TestParamInfo<Case>& info) {
  // Googletest accepts only letters, digits and underscores in a parameter's name, so every other
  // character becomes '_'; for example, "window's" becomes "window_s". The rule texts all differ,
  // so the names stay unique.
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    // The cast is needed because std::isalnum is undefined for negative char values, which
    // non-ASCII bytes would give.
    const bool alnum = std::isalnum(static_cast<unsigned char>(*p)) != 0;
    name += alnum ? *p : '_';
  }
  return name;
}

// Each entry of kRules becomes one test, named Layout/Arrange.PlacesControlsByTheRule/ followed by
// its rule name.
INSTANTIATE_TEST_SUITE_P(Layout, Arrange, testing::ValuesIn(kRules), RuleName);

}  // namespace
