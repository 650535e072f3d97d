#include "ui/main_form.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include <algorithm>
#include <exception>
#include <vector>

#include "conversion/locale_values.h"
#include "conversion/source_units.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "ui/form_support.h"
#include "ui/please_wait_form.h"
#include "ui/unit_choices.h"

namespace {

using layout::Sizing;

// Pixels at 96 dpi for a 13-pixel window font.
constexpr layout::Size kDesignClient{645, 476};

// A fixed border, the system menu with its close box, and a minimise button;
// no maximise button.
constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxCLIP_CHILDREN;

wxRadioBox* RadioGroup(wxWindow* parent, const char* caption,
                       const std::vector<const char*>& items) {
  wxArrayString choices;
  for (const char* item : items) choices.Add(ui::Text(item));
  auto* group = new wxRadioBox(parent, wxID_ANY, ui::Text(caption), wxDefaultPosition,
                               wxDefaultSize, choices, 1, wxRA_SPECIFY_COLS);
  group->SetSelection(0);
  return group;
}

// A one-line edit that shows a text the user cannot change but still takes
// the focus from Tab, as an editable one does (on Windows a read-only edit
// would otherwise leave the tab order).
class ReadOnlyEdit : public wxTextCtrl {
 public:
  explicit ReadOnlyEdit(wxWindow* parent)
      : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                   wxTE_READONLY) {}
  bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }
};

std::string WithoutClosingSeparator(std::string folder) {
  while (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

// What to say when the output folder is missing because the program runs
// from a temporary folder, as when it is started from inside the zip it came
// in; nothing otherwise.
std::optional<std::string> UnpackAdvice(platform::FileSystem& files,
                                        const std::string& convertedFolder, bool temporary) {
  const std::string folder = WithoutClosingSeparator(convertedFolder);
  if (folder.empty() || files.FolderExists(folder) || !temporary) return std::nullopt;
  return "The output folder \"" + folder +
         "\" does not exist: the program runs from a temporary folder, where Windows puts a "
         "program started from inside a zip.\n\nUnpack the zip first (right-click it and choose "
         "Extract All), then start the program from the unpacked folder, where the Converted "
         "folder lies beside it.";
}

// The main logs named in a message: at most kLogsNamed of them, then how
// many more, so that a message about a whole archive still fits the screen.
constexpr std::size_t kLogsNamed = 3;

std::string NamedLogs(const std::vector<std::string>& names) {
  const std::size_t named = std::min(names.size(), kLogsNamed);
  std::string text;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += (i + 1 == named && named == names.size()) ? " and " : ", ";
    text += names[i];
  }
  if (const std::size_t more = names.size() - named; more > 0) {
    text += " and " + std::to_string(more) + (more == 1 ? " more main log" : " more main logs");
  }
  return text;
}

// The hint for the main logs (one or more) whose pressure column belongs to
// the unit system looksLike while WD units is chosen.
std::string OtherUnitsHint(const std::vector<std::string>& logs, const std::string& looksLike,
                           const std::string& chosen) {
  const bool one = logs.size() == 1;
  return NamedLogs(logs) + (one ? " looks like " : " look like ") + looksLike +
         " data, but WD units is " + chosen + ": " + (one ? "its" : "their") +
         " values were converted as " + chosen + " data. Choose " + looksLike +
         " under WD units and convert " + (one ? "it" : "them") + " again.";
}

}  // namespace

std::unique_ptr<wxFileDialog> MakeOpenDialog(wxWindow& parent, const std::string& lastChosen) {
  // The title that Windows gives an open dialog by itself, which GTK leaves
  // empty; the folder of the last choice, where Windows would start by
  // itself too. No default extension; a typed name need not exist (Select
  // checks it).
  const std::string folder = lastChosen.empty() ? std::string() : platform::FolderOf(lastChosen);
  return std::make_unique<wxFileDialog>(
      &parent, wxGetStockLabel(wxID_OPEN, wxSTOCK_WITHOUT_ELLIPSIS), ui::Text(folder),
      wxEmptyString, ui::Text("WD log files|*lg.txt"), wxFD_OPEN);
}

MainFormDialogs StandardDialogs() {
  // The message's first paragraph is its heading, which the toolkit sets
  // apart (in bold, or as a task dialog's main instruction) from the rest.
  auto messageBox = [](long icon) {
    return [icon](wxWindow& parent, const std::string& message) {
      const std::size_t end = message.find("\n\n");
      wxMessageDialog box(&parent, ui::Text(message.substr(0, end)), wxTheApp->GetAppName(),
                          wxOK | wxCENTRE | icon);
      if (end != std::string::npos) box.SetExtendedMessage(ui::Text(message.substr(end + 2)));
      box.ShowModal();
    };
  };
  return MainFormDialogs{
      [](wxWindow& parent, const std::string& lastChosen) -> std::optional<std::string> {
        const std::unique_ptr<wxFileDialog> dlgOpen = MakeOpenDialog(parent, lastChosen);
        if (dlgOpen->ShowModal() != wxID_OK) return std::nullopt;
        return dlgOpen->GetPath().utf8_string();
      },
      messageBox(wxICON_ERROR), messageBox(wxICON_WARNING)};
}

TMainForm::TMainForm(MainFormDialogs dialogs)
    : wxFrame(nullptr, wxID_ANY, ui::Text("Weather Display to Brevlo converter"), wxDefaultPosition,
              wxDefaultSize, kStyle),
      dialogs_(std::move(dialogs)) {
  runsFromTemporaryFolder = [] {
    return platform::IsInTemporaryFolder(platform::ExecutablePath());
  };
  SetIcon(ui::ApplicationIcon());
  SetFont(ui::DesignFont("Tahoma", 8));
  // The panel gives the window its button-face colour and lets Enter reach
  // the default button and Tab move between the controls.
  auto* client = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);

  const wxFont step = ui::DesignFont("Tahoma", 12);
  auto label = [&](const char* text, const wxFont* font) {
    auto* l = new wxStaticText(client, wxID_ANY, wxEmptyString);
    if (font != nullptr) l->SetFont(*font);
    l->SetLabelText(ui::Text(text));
    return l;
  };
  lbl1 = label("1. Click 'Select' to choose a lg.txt file", &step);
  lbl2 = label("5. Click 'Save' to convert and save", &step);
  lbl3 = label("3. Choose the units in the WD files", &step);
  lbl4 = label("wd2brevlo, the Weather Display to Brevlo converter, v1.3, 2014", nullptr);
  lbl5 = label("2. Tick to process all lg.txt files in the same directory", &step);
  lbl6 = label("4. Choose the required units in the Brevlo files", &step);

  btnExit = new wxButton(client, wxID_ANY, ui::Text("Exit"));
  btnExit->SetDefault();
  lbledtWLfileLabel = label("WD file", nullptr);
  // Read-only, so that it never shows a path other than the one Save
  // converts, which is always the last file chosen with Select.
  lbledtWLfile = new ReadOnlyEdit(client);
  btnSelect = new wxButton(client, wxID_ANY, ui::Text("Select"));
  btnSave = new wxButton(client, wxID_ANY, ui::Text("Save"));

  // The box frames the next four controls, which take its font.
  GroupBox2 = new wxStaticBox(client, wxID_ANY, ui::Text("Brevlo Units"));
  const wxFont boxFont = ui::DesignFont("Verdana", 8);
  GroupBox2->SetFont(boxFont);
  WindGroup = RadioGroup(client, "Wind", {"m/s", "mph", "km/h", "kts"});
  PressureGroup = RadioGroup(client, "Pressure", {"mb", "hPa", "in"});
  TempGroup = RadioGroup(client, "Temp", {"°C", "°F"});
  RainGroup = RadioGroup(client, "Rainfall", {"mm", "in"});
  for (wxWindow* group : {WindGroup, PressureGroup, TempGroup, RainGroup}) group->SetFont(boxFont);

  chkAllFiles = new wxCheckBox(client, wxID_ANY, wxEmptyString);
  rgWDunits = RadioGroup(client, "WD units", {"US (mph/inHg/F/in)", "Metric (kts/mb/C/mm)"});

  // Laid out once now for toolkits that know their sizes at creation, and
  // again when first shown (see OnShow).
  ArrangeControls();

  Bind(wxEVT_SHOW, &TMainForm::OnShow, this);
  btnExit->Bind(wxEVT_BUTTON, &TMainForm::btnExitClick, this);
  btnSelect->Bind(wxEVT_BUTTON, &TMainForm::btnSelectClick, this);
  btnSave->Bind(wxEVT_BUTTON, &TMainForm::btnSaveClick, this);
}

void TMainForm::ArrangeControls() {
  const Sizing text = Sizing::kText;
  SetClientSize(ui::ArrangeControls(
      *lbl1->GetParent(), kDesignClient,
      {
          {lbl1, {208, 24, 257, 19}, text},
          {lbl2, {207, 391, 239, 19}, text},
          {lbl3, {207, 129, 245, 19}, text},
          {lbl4, {8, 455, 341, 13}, text},
          {lbl5, {144, 90, 374, 19}, text},
          {lbl6, {153, 232, 346, 19}, text},
          {btnExit, {562, 443, 75, 25}},
          {lbledtWLfileLabel, {107, 61, 34, 13}, text, lbledtWLfile},
          {lbledtWLfile, {144, 57, 385, 21}},
          {btnSelect, {535, 55, 75, 25}},
          {btnSave, {535, 391, 75, 25}},
          {GroupBox2, {136, 257, 393, 120}},
          {WindGroup, {10, 16, 70, 89}, Sizing::kAtLeastDesign, nullptr, GroupBox2},
          {PressureGroup, {99, 16, 70, 90}, Sizing::kAtLeastDesign, nullptr, GroupBox2},
          {TempGroup, {190, 16, 70, 89}, Sizing::kAtLeastDesign, nullptr, GroupBox2},
          {RainGroup, {280, 16, 70, 90}, Sizing::kAtLeastDesign, nullptr, GroupBox2},
          {chkAllFiles, {535, 92, 30, 17}},
          {rgWDunits, {235, 154, 185, 63}},
      }));
}

void TMainForm::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown()) return;
  if (!shownBefore_) {
    shownBefore_ = true;
    // GTK gives the controls' sizes in their own fonts only once shown.
    ArrangeControls();
    Centre(wxBOTH);
  }
  FormShow(event);
  btnExit->SetFocus();
}

void TMainForm::FormShow(wxShowEvent&) {
  ApplySystemSeparators(converter.settings, platform::SystemDefaultLocale());
  converter.settings.ConvertedFolder = ConvertedFolderBeside(platform::ExecutablePath());
  RefreshUserLocale();
}

void TMainForm::RefreshUserLocale() {
  converter.userLocale = MakeUserLocaleFormat(platform::UserLocale());
}

void TMainForm::btnSelectClick(wxCommandEvent&) {
  const std::optional<std::string> path = dialogs_.openFile(*this, converter.settings.WDfilename);
  if (!path || !converter.Files().FileExists(*path)) return;
  converter.settings.WDfilename = *path;
  lbledtWLfile->ChangeValue(ui::Text(*path));
  // The end of a long path, the file's name, is what tells one file from
  // another: the box shows it.
  lbledtWLfile->SetInsertionPointEnd();
}

void TMainForm::btnSaveClick(wxCommandEvent&) {
  wxWindow* focused = FindFocus();
  Disable();
  PleaseWaitForm->Show();

  ConversionSettings& s = converter.settings;
  s.WindUnit = ui::UnitOfItem(ui::kWindItems, WindGroup->GetSelection());
  s.TempUnit = ui::UnitOfItem(ui::kTempItems, TempGroup->GetSelection());
  s.PressUnit = ui::UnitOfItem(ui::kPressureItems, PressureGroup->GetSelection());
  s.RainUnit = ui::UnitOfItem(ui::kRainItems, RainGroup->GetSelection());
  s.DeriveDecimalPlaces();
  s.WDunits = ui::UnitOfItem(ui::kSourceItems, rgWDunits->GetSelection());
  s.AllFiles = chkAllFiles->GetValue();

  // The main logs whose pressure column belongs to the other unit system.
  std::vector<std::string> otherUnitLogs;
  bool monthStarted = false;
  converter.beforeFile = [&](const std::string& path, std::size_t, std::size_t) {
    monthStarted = true;
    const std::optional<SourceUnitSystem> detected = DetectSourceUnits(converter.Files(), path);
    if (detected && *detected != s.WDunits) otherUnitLogs.push_back(platform::FileNameOf(path));
  };
  const bool temporary = runsFromTemporaryFolder();
  std::optional<std::string> failure;
  try {
    converter.RunConversion(*PleaseWaitForm);
  } catch (const std::exception& error) {
    failure = error.what();
    if (!s.WDfilename.empty()) {
      if (auto advice = UnpackAdvice(converter.Files(), s.ConvertedFolder, temporary)) {
        failure = advice;
      }
    }
  }
  converter.beforeFile = nullptr;

  PleaseWaitForm->Hide();
  Enable();
  if (focused != nullptr && IsDescendant(focused)) focused->SetFocus();
  const std::string report = RunReport(otherUnitLogs, monthStarted && temporary);
  if (failure) {
    dialogs_.showError(*this, report.empty() ? *failure : *failure + "\n\n" + report);
  } else if (!report.empty()) {
    dialogs_.showWarning(*this, report);
  }
}

std::string TMainForm::RunReport(const std::vector<std::string>& otherUnitLogs,
                                 bool inTemporaryFolder) const {
  // Each part opens with a heading when it comes first.
  std::vector<std::string> paragraphs;
  const std::int32_t problems = converter.ProblemsLogged();
  if (problems > 0) {
    paragraphs.push_back(std::to_string(problems) +
                         (problems == 1 ? " problem was" : " problems were") +
                         " written to the error log:");
    paragraphs.push_back(converter.ErrorLogPath());
  }
  if (!otherUnitLogs.empty()) {
    const SourceUnitSystem chosen = converter.settings.WDunits;
    auto name = [&](SourceUnitSystem units) {
      return rgWDunits->GetString(ui::ItemOfUnit(ui::kSourceItems, units)).utf8_string();
    };
    if (paragraphs.empty()) {
      paragraphs.push_back("The WD units do not fit " +
                           (otherUnitLogs.size() == 1
                                ? otherUnitLogs.front()
                                : std::to_string(otherUnitLogs.size()) + " main logs") +
                           ".");
    }
    const SourceUnitSystem other =
        chosen == SourceUnitSystem::US ? SourceUnitSystem::Metric : SourceUnitSystem::US;
    paragraphs.push_back(OtherUnitsHint(otherUnitLogs, name(other), name(chosen)));
  }
  if (inTemporaryFolder) {
    if (paragraphs.empty()) paragraphs.push_back("The converted logs are in a temporary folder.");
    paragraphs.push_back(
        "The output folder \"" + WithoutClosingSeparator(converter.settings.ConvertedFolder) +
        "\" lies in the folder for temporary files, which Windows may empty at any time. Copy "
        "the converted logs to a folder of your own now. Better: unpack the zip into a folder "
        "of your own, such as Documents, and convert there.");
  }
  std::string report;
  for (const std::string& paragraph : paragraphs) {
    report += (report.empty() ? "" : "\n\n") + paragraph;
  }
  return report;
}

void TMainForm::btnExitClick(wxCommandEvent&) { Close(); }

#ifdef __WXMSW__
WXLRESULT TMainForm::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
  if (message == WM_SETTINGCHANGE) RefreshUserLocale();
  return wxFrame::MSWWindowProc(message, wParam, lParam);
}
#endif
