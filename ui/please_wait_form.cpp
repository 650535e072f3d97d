#include "ui/please_wait_form.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/time.h>
#include <wx/utils.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include <memory>
#include <vector>

#include "ui/form_support.h"
#include "ui/map_picture.h"

namespace {

using layout::Sizing;

// Pixels at 96 dpi for a 13-pixel window font.
constexpr layout::Size kDesignClient{362, 226};

// The widest texts the changing labels show in a run: the names of a
// December's logs (the vantage companion's the longest) and the longest
// count. The window is made wide enough for them from the start, so that it
// need not grow during a run; a longer name still makes it grow.
constexpr const char* kWidestName = "122014vantagelog.txt";
constexpr const char* kWidestCount = "-2147483648";

#ifdef __WXGTK__
// How long showing the window waits for its first painting: a window
// manager under load may take a while to map it, but a run must never hang
// on a window that is not drawn at all.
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

#ifdef __WXGTK__
// Lets the toolkit place, size and paint the windows, and nothing else: no
// user input and none of the program's own pending events are handled, so
// that only the count reports let events run during a run.
void YieldForDrawing() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoopBase> temporary;
  if (loop == nullptr) {
    temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = temporary.get();
  }
  loop->YieldFor(wxEVT_CATEGORY_UI);
}
#endif

#ifdef __WXMSW__
// How long putting the window on the screen waits, at most, for the system
// to report it there (see PutOnScreenPainted).
constexpr DWORD kExposedReportWaitMs = 5;

// Hands what the thread has painted to the screen, handling no message:
// Wine copies a window's painting to the screen only when the thread waits
// for messages (or, in a thread that has not waited for 50 ms, as each
// painting ends); Windows has nothing to do.
void HandPaintingToScreen() { ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0); }

// Makes window, while hidden, a layered window whose attributes are not set
// (setting the style anew clears those of an earlier showing): shown, it is
// then neither put on the screen nor painted until they are set.
void KeepOffScreenOnceShown(wxWindow& window) {
  const HWND hwnd = window.GetHWND();
  const LONG_PTR exStyle = ::GetWindowLongPtr(hwnd, GWL_EXSTYLE);
  ::SetWindowLongPtr(hwnd, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
  ::SetWindowLongPtr(hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
}

// Copies window's painting, frame and controls included, and puts the copy
// back where it was: the window's pixels do not change. This is done for
// Wine's sake only: Wine then takes the whole window for newly painted and
// hands all of it to the screen at the thread's next wait for messages. (A
// copy of a window onto itself in place, Wine takes for no painting at all.)
void MarkPaintingNew(HWND hwnd) {
  RECT rect;
  ::GetWindowRect(hwnd, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Not clipped to the parts outside the controls, as the window's own
  // device context would be.
  const HDC dc = ::GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE);
  if (dc == nullptr) return;
  const HDC memory = ::CreateCompatibleDC(dc);
  const HBITMAP copy = ::CreateCompatibleBitmap(dc, width, height);
  if (memory != nullptr && copy != nullptr) {
    const HGDIOBJ previous = ::SelectObject(memory, copy);
    if (::BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY)) {
      ::BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    }
    ::SelectObject(memory, previous);
  }
  if (copy != nullptr) ::DeleteObject(copy);
  if (memory != nullptr) ::DeleteDC(memory);
  ::ReleaseDC(hwnd, dc);
}

// Paints window, shown but kept off the screen, and then puts it there,
// opaque, as painted.
//
// Under Wine the window is an X window. Setting the attributes maps it (puts
// it on the screen) over the thread's own connection to the X server, while
// its painting reaches it over another connection, when the thread waits for
// messages. Mapped, it shows what lay beneath it until the painting reaches
// it; painting that reaches it before it is mapped is lost. Wine hands the
// painting of a window with several controls over bit by bit as it goes on,
// so most of what is painted out of sight is lost that way: the whole of it
// is marked anew just before the window is mapped, and handed over right
// after. The X server can still take that before the mapping. Mapped, the
// window is reported exposed on the thread's connection, and handling the
// report marks the whole window for handing over once more; so the thread
// waits briefly for that report, hands the painting over again, and only
// then paints the window anew as setting the attributes asks.
void PutOnScreenPainted(wxWindow& window) {
  const HWND hwnd = window.GetHWND();
  // The wait marks the thread as one that waits, so that Wine does not hand
  // the painting below over as each painting ends.
  HandPaintingToScreen();
  ::RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // What Wine handed over of it went to a window not on the screen: hand
  // over the rest, and mark the whole for handing over once on the screen.
  HandPaintingToScreen();
  MarkPaintingNew(hwnd);
  // Setting the attributes puts the window on the screen (and asks for it
  // to be painted again).
  ::SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
  HandPaintingToScreen();
  // What is queued now is no longer new input, so that the wait ends on new
  // input only: under Wine, the report that the window is exposed (or any
  // other event of the X server's; at worst the wait lasts its whole time).
  ::GetQueueStatus(QS_ALLINPUT);
  ::MsgWaitForMultipleObjectsEx(0, nullptr, kExposedReportWaitMs, QS_ALLINPUT, 0);
  HandPaintingToScreen();
  DrawNow(window);
  HandPaintingToScreen();
}
#endif

}  // namespace

TPleaseWaitForm::TPleaseWaitForm(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, ui::Text("Processing..."), wxDefaultPosition, wxDefaultSize, kStyle),
      owner_(owner) {
  SetFont(ui::DesignFont("Tahoma", 8));
  // Clipping the labels out of the panel's background keeps a label that
  // is not repainted from being wiped by the panel's painting.
  auto* client = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN);
  const wxFont heading = ui::DesignFont("Tahoma", 18);
  const wxFont body = ui::DesignFont("Tahoma", 12);
  // A label whose text changes keeps the size the window gives it, so that
  // a new text only repaints it in place.
  auto label = [&](const char* text, const wxFont& font, long style = 0) {
    auto* l =
        new wxStaticText(client, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    l->SetFont(font);
    l->SetLabelText(ui::Text(text));
    return l;
  };
  lbl1 = label("Processing, please wait", heading);
  lbl2 = label("Entries processed: ", body);
  lblNum = label("0", body, wxST_NO_AUTORESIZE);
  lblFileNamelbl = label("Processing file: ", body);
  lblFileName = label("        ", body, wxST_NO_AUTORESIZE);
  lblindoor = label("        ", body, wxST_NO_AUTORESIZE);
  lblvantage = label("        ", body, wxST_NO_AUTORESIZE);
  // Toolkits that know the controls' sizes at creation (Windows) show the
  // window laid out from its first frame; GTK knows them once it has styled
  // the labels, just before it first maps the window (see OnLabelStyled),
  // and the window is laid out again once shown (see OnShow).
  ArrangeLabels();

  Bind(wxEVT_SHOW, &TPleaseWaitForm::OnShow, this);
  for (wxWindow* label : client->GetChildren()) {
    ui::WhenStyled(*label, [this] { OnLabelStyled(); });
  }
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
  SetText(*lblFileName, filename);
}

void TPleaseWaitForm::updateindoorfilename(const std::string& filename) {
  SetText(*lblindoor, filename);
}

void TPleaseWaitForm::updatevantagefilename(const std::string& filename) {
  SetText(*lblvantage, filename);
}

void TPleaseWaitForm::updatecount(std::int32_t num) { SetText(*lblNum, std::to_string(num)); }

void TPleaseWaitForm::SetText(wxStaticText& label, const std::string& text) {
  const wxString wanted = ui::Text(text);
  if (label.GetLabelText() == wanted) return;
  label.SetLabelText(wanted);
  // A text wider than the room its label has makes the window grow.
  label.InvalidateBestSize();
  if (shownBefore_ && label.GetBestSize().x > label.GetSize().x) ArrangeLabels();
}

void TPleaseWaitForm::ProcessWindowEvents() {
  wxTheApp->Yield(true);
  // Draw both windows now: in the progress window the labels whose text
  // changed, in the main window what is pending.
  DrawNow(*this);
  if (owner_ != nullptr) DrawNow(*owner_);
}

bool TPleaseWaitForm::Show(bool show) {
  wanted_ = show;
  painted_ = false;
#ifdef __WXMSW__
  // Shown at once, the window would be on the screen unpainted (see-through,
  // or black where its labels go) until the run next lets messages run:
  // Wine puts it there at once and its painting only then. So it is shown,
  // laid out and painted out of sight, and then put on the screen painted.
  const bool appearing = show && !IsShown();
  if (appearing) KeepOffScreenOnceShown(*this);
#endif
#ifdef __WXGTK__
  // The X server shows the window the moment the window manager maps it,
  // before GTK can paint it; given a picture of the window as painted, it
  // shows that with the map, and GTK then paints the same over it. The
  // first time, the labels have their true sizes only once GTK has styled
  // them, just before the map (see OnLabelStyled).
  if (show && !IsShown()) {
    if (shownBefore_) {
      picture_ = ui::ShowPictureWhenMapped(*this, PaintedLook());
    } else {
      unstyledLabels_ = static_cast<int>(lbl1->GetParent()->GetChildren().size());
    }
  }
#endif
  const bool changed = wxFrame::Show(show);
  if (show) {
#ifdef __WXGTK__
    // GTK maps, lays out and paints a window only when its frame clock says
    // so: a window just shown would show the picture, or unpainted (black,
    // or what lay beneath it) where there is none, until the first count
    // report, or for a whole short run. So showing waits, briefly, for the
    // window's first painting.
    const wxLongLong start = wxGetLocalTimeMillis();
    while (IsShown() && !painted_ && wxGetLocalTimeMillis() - start < kFirstPaintWaitMs) {
      wxMilliSleep(1);
      YieldForDrawing();
    }
    if (picture_) ui::ForgetMapPicture(*this);
    picture_ = false;
#endif
#ifdef __WXMSW__
    if (appearing) {
      PutOnScreenPainted(*this);
      return changed;
    }
#endif
    // Windows paints a window just shown only when its messages next run:
    // paint it now, before the run goes on.
    DrawNow(*this);
  }
  return changed;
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
  ArrangeLabels();
  if (owner_ != nullptr) ui::CentreOver(*this, *owner_);
}

void TPleaseWaitForm::OnLabelStyled() {
  if (!wanted_ || shownBefore_ || unstyledLabels_ == 0 || --unstyledLabels_ > 0) return;
  // The window as it is about to be mapped for the first time, laid out as
  // it will be shown.
  ArrangeLabels();
  picture_ = ui::ShowPictureWhenMapped(*this, PaintedLook());
}

void TPleaseWaitForm::ArrangeLabels() {
  const Sizing text = Sizing::kText;
  const wxString name = ui::Text(kWidestName);
  const wxString count = ui::Text(kWidestCount);
  SetClientSize(ui::ArrangeControls(*lbl1->GetParent(), kDesignClient,
                                    {
                                        {lbl1, {56, 40, 247, 29}, text},
                                        {lbl2, {56, 184, 134, 19}, text},
                                        {lblNum, {222, 184, 9, 19}, text, {}, {}, count},
                                        {lblFileNamelbl, {56, 96, 112, 19}, text},
                                        {lblFileName, {191, 96, 40, 19}, text, {}, {}, name},
                                        {lblindoor, {191, 121, 40, 19}, text, {}, {}, name},
                                        {lblvantage, {191, 146, 40, 19}, text, {}, {}, name},
                                    }));
}

wxBitmap TPleaseWaitForm::PaintedLook() const {
  wxBitmap picture(GetClientSize());
  wxMemoryDC dc(picture);
  // The panel leaves the window's own background showing.
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  for (const wxStaticText* label :
       {lbl1, lbl2, lblNum, lblFileNamelbl, lblFileName, lblindoor, lblvantage}) {
    // A text wider than its label is cut at the label's edge, as drawn.
    wxDCClipper clip(dc, label->GetRect());
    dc.SetFont(label->GetFont());
    dc.SetTextForeground(label->GetForegroundColour());
    dc.DrawText(label->GetLabelText(), label->GetPosition());
  }
  dc.SelectObject(wxNullBitmap);
  return picture;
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
