// The progress window: on screen while a conversion runs, it shows which main
// log is being converted, the companion logs read with it, and how many of
// its lines are done. The conversion reports to it through ProgressSink.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <cstdint>
#include <string>

#include "conversion/progress_sink.h"

class wxCloseEvent;
class wxShowEvent;
class wxStaticText;

class TPleaseWaitForm : public wxFrame, public ProgressSink {
 public:
  // Created hidden, over owner (the main window), which it never outlives.
  explicit TPleaseWaitForm(wxWindow* owner);
  TPleaseWaitForm(const TPleaseWaitForm&) = delete;
  TPleaseWaitForm& operator=(const TPleaseWaitForm&) = delete;

  // Each sets one label's whole text, unchanged; nothing is drawn until the
  // pending events run. A text too wide for its label makes the window grow
  // to hold it.
  void updatefilename(const std::string& filename) override;
  void updateindoorfilename(const std::string& filename) override;
  void updatevantagefilename(const std::string& filename) override;
  // Sets the count in plain decimal digits, with a minus sign when negative.
  void updatecount(std::int32_t num) override;
  // Lets the windows process their pending events once, then draws this
  // window's and the owner's pending changes before returning.
  void ProcessWindowEvents() override;

  // Shows or hides the window and remembers which was asked for last (see
  // OnShow). Showing returns once the window is painted (waiting up to half
  // a second where the toolkit paints it later), so that no unpainted frame
  // of it stays on the screen during a run; on Windows the window is put on
  // the screen only once painted, and on GTK over X11 the X server shows a
  // picture of it as painted from the moment it is mapped.
  bool Show(bool show = true) override;

  // The client area as the toolkit paints it: the background, and each
  // label's text in its font and colour at its place (the text's edges
  // may be smoothed a little differently).
  wxBitmap PaintedLook() const;

  // In the order the window creates them.
  wxStaticText* lbl1;
  wxStaticText* lbl2;
  wxStaticText* lblNum;
  wxStaticText* lblFileNamelbl;
  wxStaticText* lblFileName;
  wxStaticText* lblindoor;
  wxStaticText* lblvantage;

 private:
  void OnShow(wxShowEvent& event);
  // GTK, as it styles a label: once all are styled on the first showing,
  // lays the window out and has the X server show its picture with the map.
  void OnLabelStyled();
  void SetText(wxStaticText& label, const std::string& text);
  // Places the labels by the layout rule, each changing label with room for
  // the widest text of a run, and sizes the window to hold them.
  void ArrangeLabels();
  void OnClose(wxCloseEvent& event);

  wxWindow* owner_;
  bool shownBefore_ = false;
  bool wanted_ = false;
  bool painted_ = false;  // painted since last shown
  // GTK: whether the X server has a picture of the window to show as it is
  // mapped; before the first showing, how many labels GTK is still to style.
  bool picture_ = false;
  int unstyledLabels_ = 0;
};
