#include "ui/please_wait_form.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <vector>

#include "ui/form_support.h"

namespace {

using layout::Sizing;

// Pixels at 96 dpi for a 13-pixel window font.
constexpr layout::Size kDesignClient{362, 226};

#ifdef __WXGTK__
// How long the first report after showing waits for the window's first
// painting: a window manager under load may take a while to map it, but a
// run must never hang on a window that is not drawn at all.
constexpr int kFirstPaintWaitMs = 500;
#endif

// No system menu and no close, minimise or maximise button: the user cannot
// close or minimise the window. It stays above all other windows and, as a
// transient window of the main window, is kept above that one by any window
// manager and never given a task-bar button of its own.
constexpr long kStyle =
    wxCAPTION | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxCLIP_CHILDREN;

// Paints what is waiting to be painted in window and in every control inside
// it. On Windows each control is a window of its own, which its parent's
// painting leaves alone.
void DrawNow(wxWindow& window) {
  window.Update();
  for (wxWindow* child : window.GetChildren()) {
    if (!child->IsTopLevel()) DrawNow(*child);
  }
}

}  // namespace

TPleaseWaitForm::TPleaseWaitForm(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, ui::Text("Processing..."), wxDefaultPosition, wxDefaultSize, kStyle),
      owner_(owner) {
  SetFont(ui::DesignFont("Tahoma", 8));
  auto* client = new wxPanel(this);
  const wxFont heading = ui::DesignFont("Tahoma", 18);
  const wxFont body = ui::DesignFont("Tahoma", 12);
  auto label = [&](const char* text, const wxFont& font) {
    auto* l = new wxStaticText(client, wxID_ANY, wxEmptyString);
    l->SetFont(font);
    l->SetLabelText(ui::Text(text));
    return l;
  };
  lbl1 = label("Processing, please wait", heading);
  lbl2 = label("Entries processed: ", body);
  lblNum = label("0", body);
  lblFileNamelbl = label("Processing file: ", body);
  lblFileName = label("        ", body);
  lblindoor = label("        ", body);
  lblvantage = label("        ", body);

  Bind(wxEVT_SHOW, &TPleaseWaitForm::OnShow, this);
  client->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
    painted_ = true;
    event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, &TPleaseWaitForm::OnClose, this);
  // Some window managers (openbox) draw a minimise button whatever the
  // window asks; using it must not take the progress off the screen.
  Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
    if (event.IsIconized()) Iconize(false);
  });
}

void TPleaseWaitForm::updatefilename(const std::string& filename) {
  lblFileName->SetLabelText(ui::Text(filename));
}

void TPleaseWaitForm::updateindoorfilename(const std::string& filename) {
  lblindoor->SetLabelText(ui::Text(filename));
}

void TPleaseWaitForm::updatevantagefilename(const std::string& filename) {
  lblvantage->SetLabelText(ui::Text(filename));
}

void TPleaseWaitForm::updatecount(std::int32_t num) {
  lblNum->SetLabelText(ui::Text(std::to_string(num)));
}

void TPleaseWaitForm::ProcessWindowEvents() {
  wxTheApp->Yield(true);
#ifdef __WXGTK__
  // GTK places, lays out and paints a window only when its frame clock says
  // so, which processing the pending events once need not bring about: a
  // window just shown could stay unpainted (black) for a whole run. So the
  // first report after showing waits, briefly, for the window's first
  // painting; from then on it is drawn below.
  const wxLongLong start = wxGetLocalTimeMillis();
  while (IsShown() && !painted_ && wxGetLocalTimeMillis() - start < kFirstPaintWaitMs) {
    wxMilliSleep(1);
    wxTheApp->Yield(true);
  }
#endif
  // Draw both windows now: the progress window whole, the main window what
  // is pending.
  Refresh();
  DrawNow(*this);
  if (owner_ != nullptr) DrawNow(*owner_);
}

bool TPleaseWaitForm::Show(bool show) {
  wanted_ = show;
  painted_ = false;
  return wxFrame::Show(show);
}

void TPleaseWaitForm::OnShow(wxShowEvent& event) {
  event.Skip();
  // A run too short for a count report shows and hides the window without
  // letting events run in between. GTK then still reports the mapping of the
  // first showing afterwards, and the toolkit takes the window for shown
  // while it is not, so that the next run could not show it. Hiding it again
  // keeps the window and the toolkit's idea of it in step.
  if (event.IsShown() && !wanted_) {
    Hide();
    return;
  }
  if (!event.IsShown() || shownBefore_) return;
  shownBefore_ = true;
  // The controls' true sizes are known once the window is shown; the
  // position is set the first time only and kept afterwards.
  const Sizing text = Sizing::kText;
  SetClientSize(ui::ArrangeControls(*lbl1->GetParent(), kDesignClient,
                                    {
                                        {lbl1, {56, 40, 247, 29}, text},
                                        {lbl2, {56, 184, 134, 19}, text},
                                        {lblNum, {222, 184, 9, 19}, text},
                                        {lblFileNamelbl, {56, 96, 112, 19}, text},
                                        {lblFileName, {191, 96, 40, 19}, text},
                                        {lblindoor, {191, 121, 40, 19}, text},
                                        {lblvantage, {191, 146, 40, 19}, text},
                                    }));
  if (owner_ != nullptr) ui::CentreOver(*this, *owner_);
}

void TPleaseWaitForm::OnClose(wxCloseEvent& event) {
  // The window offers no way to close it; a close that the system still
  // sends (such as Alt+F4) must not destroy it while a run reports to it.
  if (event.CanVeto()) {
    event.Veto();
  } else {
    event.Skip();
  }
}
