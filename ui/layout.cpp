#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace layout {
namespace {

// Design pixels. Neighbours in a row keep their designed gap, but never
// insist on more than kMaxGap of it when space runs short; the same holds for
// the margin to the window's edges.
constexpr int kMaxGap = 6;
constexpr int kMaxMargin = 8;
// A control that ends within this many design pixels of its parent's right
// edge is anchored to that edge.
constexpr int kRightAnchor = 8;
// A control whose designed centre lies within this many design pixels of its
// row's centre is centred in the row.
constexpr int kCentreTolerance = 3;
// A control whose designed top and bottom lie within this many design pixels
// of its row's fills the row.
constexpr int kFillTolerance = 1;
// Room between a container's caption and its first row of controls.
constexpr int kBelowCaption = 3;

int Round(double v) { return static_cast<int>(std::lround(v)); }

struct Row {
  int designTop = 0;
  int designBottom = 0;
  std::vector<int> members;  // left to right
};

// The items placed directly in one parent, and the rows they form.
struct Scope {
  int index = -1;  // the container, or -1 for the window
  Rect design;
  int topInset = 0;
  std::vector<Row> rows;  // top to bottom
  int width = 0;          // results
  int height = 0;
};

class Arranger {
 public:
  Arranger(Size designClient, double scale, std::vector<Item>& items)
      : s_(scale), items_(items), captionOf_(items.size(), -1) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].captionFor >= 0) captionOf_[items_[i].captionFor] = static_cast<int>(i);
    }
    scopes_.push_back(MakeScope(-1, Rect{0, 0, designClient.w, designClient.h}, 0));
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const bool isParent = std::any_of(items_.begin(), items_.end(), [&](const Item& item) {
        return item.parent == static_cast<int>(i);
      });
      if (isParent) {
        scopes_.push_back(MakeScope(static_cast<int>(i), items_[i].design, items_[i].topInset));
      }
    }
  }

  Size Run() {
    const double fx = HorizontalFactor();
    // Innermost first: a container's size comes from its contents.
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      PlaceHorizontally(*scope, fx);
      PlaceVertically(*scope);
      if (scope->index >= 0) {
        items_[scope->index].placed.w = scope->width;
        items_[scope->index].placed.h = scope->height;
      }
    }
    return Size{scopes_.front().width, scopes_.front().height};
  }

 private:
  Scope MakeScope(int index, Rect design, int topInset) {
    Scope scope{index, design, topInset, {}, 0, 0};
    std::vector<int> members;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].parent == index && items_[i].captionFor < 0) {
        members.push_back(static_cast<int>(i));
      }
    }
    std::sort(members.begin(), members.end(),
              [&](int a, int b) { return items_[a].design.y < items_[b].design.y; });
    for (int m : members) {
      const Rect& d = items_[m].design;
      if (scope.rows.empty() || d.y >= scope.rows.back().designBottom) {
        scope.rows.push_back(Row{d.y, d.bottom(), {}});
      }
      Row& row = scope.rows.back();
      row.designBottom = std::max(row.designBottom, d.bottom());
      row.members.push_back(m);
    }
    for (Row& row : scope.rows) {
      std::sort(row.members.begin(), row.members.end(),
                [&](int a, int b) { return items_[a].design.x < items_[b].design.x; });
    }
    return scope;
  }

  bool IsContainer(int i) const {
    return std::any_of(scopes_.begin(), scopes_.end(),
                       [&](const Scope& scope) { return scope.index == i; });
  }

  int Width(int i, double fx) const {
    const Item& item = items_[i];
    if (item.sizing == Sizing::kText) return item.best.w;
    return std::max(Round(item.design.w * s_ * fx), IsContainer(i) ? 0 : item.best.w);
  }

  int Height(int i) const {
    const Item& item = items_[i];
    if (item.sizing == Sizing::kText) return item.best.h;
    if (IsContainer(i)) return item.placed.h;
    return std::max(Round(item.design.h * s_), item.best.h);
  }

  // Designed gap between a caption and the control it names.
  int CaptionDesignGap(int i) const {
    const int c = captionOf_[i];
    return c < 0 ? 0 : std::max(0, items_[i].design.x - items_[c].design.right());
  }
  // Designed left edge of a control together with its caption.
  int DesignLead(int i) const {
    const int c = captionOf_[i];
    return c < 0 ? items_[i].design.x : items_[c].design.x;
  }
  // Real room a control's caption takes on its left.
  int Lead(int i) const {
    const int c = captionOf_[i];
    return c < 0 ? 0 : items_[c].best.w + Round(CaptionDesignGap(i) * s_);
  }
  int Gap(int designGap) const { return Round(std::clamp(designGap, 1, kMaxGap) * s_); }
  int Margin(int designMargin) const { return Round(std::clamp(designMargin, 0, kMaxMargin) * s_); }
  bool AnchoredRight(const Scope& scope, int i) const {
    return scope.design.w - items_[i].design.right() <= kRightAnchor;
  }

  // The least common stretch of horizontal positions at which every row of
  // every parent fits side by side. Widths of stretched controls grow with
  // the factor, so the bound is refined until it holds.
  double HorizontalFactor() const {
    double fx = 1.0;
    for (int round = 0; round < 50; ++round) {
      double need = fx;
      auto require = [&](double numerator, double designSpan) {
        if (designSpan > 0) need = std::max(need, numerator / (s_ * designSpan));
      };
      for (const Scope& scope : scopes_) {
        const int dw = scope.design.w;
        for (const Row& row : scope.rows) {
          const int first = row.members.front();
          const int leftLead = DesignLead(first);
          require(Lead(first) + Margin(leftLead), items_[first].design.x);
          for (std::size_t k = 1; k < row.members.size(); ++k) {
            const int a = row.members[k - 1];
            const int b = row.members[k];
            const int gap = Gap(DesignLead(b) - items_[a].design.right());
            if (k + 1 == row.members.size() && AnchoredRight(scope, b)) {
              const int rm = Round((dw - items_[b].design.right()) * s_);
              require(Width(a, fx) + gap + Lead(b) + Width(b, fx) + rm, dw - items_[a].design.x);
            } else {
              require(Width(a, fx) + gap + Lead(b), items_[b].design.x - items_[a].design.x);
            }
          }
          const int last = row.members.back();
          if (!AnchoredRight(scope, last)) {
            require(Width(last, fx) + Margin(dw - items_[last].design.right()),
                    dw - items_[last].design.x);
          }
        }
      }
      if (need <= fx * (1 + 1e-9)) break;
      fx = need;
    }
    return fx;
  }

  // Left edges at the stretched design positions, pushed right where
  // rounding would still let neighbours touch; the parent grows to hold them.
  void PlaceHorizontally(Scope& scope, double fx) {
    const int dw = scope.design.w;
    scope.width = Round(dw * s_ * fx);
    int needed = scope.width;
    for (const Row& row : scope.rows) {
      int previousRight = 0;
      int previousDesignRight = 0;
      for (std::size_t k = 0; k < row.members.size(); ++k) {
        const int i = row.members[k];
        Item& item = items_[i];
        item.placed.w = IsContainer(i) ? item.placed.w : Width(i, fx);
        const int lead = Lead(i);
        const int minimum = k == 0
                                ? Margin(DesignLead(i)) + lead
                                : previousRight + Gap(DesignLead(i) - previousDesignRight) + lead;
        const bool anchored = k + 1 == row.members.size() && AnchoredRight(scope, i);
        const int wanted =
            anchored ? scope.width - Round((dw - item.design.right()) * s_) - item.placed.w
                     : Round(item.design.x * s_ * fx);
        item.placed.x = std::max(wanted, minimum);
        previousRight = item.placed.right();
        previousDesignRight = item.design.right();
        needed = std::max(needed, previousRight + Margin(dw - item.design.right()));
      }
    }
    scope.width = needed;
  }

  // Rows top to bottom at their designed gaps, each as tall as its tallest
  // control.
  void PlaceVertically(Scope& scope) {
    const Rect& d = scope.design;
    int bottom = 0;
    int designBottom = 0;
    for (std::size_t r = 0; r < scope.rows.size(); ++r) {
      const Row& row = scope.rows[r];
      int top =
          r == 0 ? Round(row.designTop * s_) : bottom + Round((row.designTop - designBottom) * s_);
      if (r == 0 && scope.topInset > 0) {
        top = std::max(top, scope.topInset + Round(kBelowCaption * s_));
      }
      const int designHeight = row.designBottom - row.designTop;
      int height = Round(designHeight * s_);
      for (int i : row.members) {
        height = std::max(height, Height(i));
        if (captionOf_[i] >= 0) height = std::max(height, items_[captionOf_[i]].best.h);
      }
      for (int i : row.members) {
        Item& item = items_[i];
        if (FillsRow(item, row)) {
          // Controls designed as tall as their row stay as tall as it, so
          // that a row of group boxes keeps common top and bottom edges.
          item.placed.h = item.sizing == Sizing::kText ? Height(i) : height;
          item.placed.y = top;
        } else {
          item.placed.h = Height(i);
          item.placed.y = top + Round((height - item.placed.h) * PlaceInRow(item.design, row));
        }
        PlaceCaption(i);
      }
      bottom = top + height;
      designBottom = row.designBottom;
    }
    scope.height = std::max(Round(d.h * s_), bottom + Round((d.h - designBottom) * s_));
  }

  static bool FillsRow(const Item& item, const Row& row) {
    return item.design.y - row.designTop <= kFillTolerance &&
           row.designBottom - item.design.bottom() <= kFillTolerance;
  }

  // Where a control sits within a taller row: 0 at the top, 1 at the bottom.
  static double PlaceInRow(const Rect& d, const Row& row) {
    const int rowHeight = row.designBottom - row.designTop;
    const double centreOffset = (d.y + d.h / 2.0) - (row.designTop + rowHeight / 2.0);
    if (std::abs(centreOffset) <= kCentreTolerance) return 0.5;
    return static_cast<double>(d.y - row.designTop) / (rowHeight - d.h);
  }

  void PlaceCaption(int owner) {
    const int c = captionOf_[owner];
    if (c < 0) return;
    const Rect& o = items_[owner].placed;
    Item& caption = items_[c];
    caption.placed.w = caption.best.w;
    caption.placed.h = caption.best.h;
    caption.placed.x = o.x - Round(CaptionDesignGap(owner) * s_) - caption.placed.w;
    caption.placed.y = o.y + (o.h - caption.placed.h) / 2;
  }

  double s_;
  std::vector<Item>& items_;
  std::vector<int> captionOf_;
  std::vector<Scope> scopes_;  // the window first, then containers in item order
};

}  // namespace

Size Arrange(Size designClient, double scale, std::vector<Item>& items) {
  return Arranger(designClient, scale, items).Run();
}

}  // namespace layout
