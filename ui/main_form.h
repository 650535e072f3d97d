// The main window, the only way into the converter. The user selects a
// Weather Display main log, may ask for every main log of its folder, states
// the source's unit system and the Brevlo units, and starts the conversion
// with Save; the run blocks inside Save, with this window disabled and the
// progress window shown. The window itself converts nothing: it fills the
// converter's settings and calls RunConversion.
#pragma once

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/converter.h"

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxFileDialog;
class wxRadioBox;
class wxShowEvent;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class TPleaseWaitForm;

// The dialogs the main window opens. Tests put their own in place, so that
// no real dialog ever waits for a user. A message's first paragraph (up to
// its first blank line) is its heading, set apart from the rest.
struct MainFormDialogs {
  // dlgOpen: the full path the user confirmed, or nothing when cancelled.
  // lastChosen is the file chosen before (empty before the first choice).
  std::function<std::optional<std::string>(wxWindow& parent, const std::string& lastChosen)>
      openFile;
  // The standard error message box, for a failure that ended a run.
  std::function<void(wxWindow& parent, const std::string& message)> showError;
  // A warning message box, for what a completed run has to tell.
  std::function<void(wxWindow& parent, const std::string& message)> showWarning;
};

// The file-open dialog, not yet shown: titled "Open", with the one filter
// "WD log files" (*lg.txt), starting in the folder of lastChosen (or where
// the toolkit starts when it is empty).
std::unique_ptr<wxFileDialog> MakeOpenDialog(wxWindow& parent, const std::string& lastChosen);

// The dialog of MakeOpenDialog and the toolkit's message boxes.
MainFormDialogs StandardDialogs();

class TMainForm : public wxFrame {
 public:
  explicit TMainForm(MainFormDialogs dialogs = StandardDialogs());
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // The settings, the reading and the user's locale values of every run,
  // kept for the life of the window.
  Converter converter;
  // Whether the program runs from the folder for temporary files
  // (platform::IsInTemporaryFolder of the executable); tests answer for it.
  std::function<bool()> runsFromTemporaryFolder;
  // The progress window that Save shows and reports to. Set at start-up,
  // before the first Save.
  TPleaseWaitForm* PleaseWaitForm = nullptr;

  // The controls, in the order the window creates them, which is also the
  // tab order of those that take the focus.
  wxStaticText* lbl1;
  wxStaticText* lbl2;
  wxStaticText* lbl3;
  wxStaticText* lbl4;
  wxStaticText* lbl5;
  wxStaticText* lbl6;
  wxButton* btnExit;
  wxStaticText* lbledtWLfileLabel;  // the edit's caption, "WD file"
  wxTextCtrl* lbledtWLfile;         // read-only: shows the file that Save converts
  wxButton* btnSelect;
  wxButton* btnSave;
  wxStaticBox* GroupBox2;
  wxRadioBox* WindGroup;
  wxRadioBox* PressureGroup;
  wxRadioBox* TempGroup;
  wxRadioBox* RainGroup;
  wxCheckBox* chkAllFiles;
  wxRadioBox* rgWDunits;

  // The window is shown: takes the separators of the system default locale,
  // the user's locale values and the output folder beside the executable.
  void FormShow(wxShowEvent& event);
  // Lets the user choose the main log; a confirmed path at which a file
  // exists becomes WDfilename and the edit's text. Anything else changes
  // nothing.
  void btnSelectClick(wxCommandEvent& event);
  // Runs one conversion with the choices shown. However the run ends, the
  // progress window is hidden and this window enabled again; then a failure
  // that ended the run is shown in the error message box. When the run
  // wrote problems to the error log, converted main logs whose pressure
  // column belongs to the other WD units, or wrote into a temporary folder,
  // one message box (the error box after a failure, else a warning) also
  // says so: the problems' number and the error log's path, the first few
  // such main logs by name and how many more, and where the logs are. Its
  // length does not grow with the number of logs.
  void btnSaveClick(wxCommandEvent& event);
  // Closes the window, which ends the program.
  void btnExitClick(wxCommandEvent& event);

 private:
  void OnShow(wxShowEvent& event);
  void ArrangeControls();
  void RefreshUserLocale();
  // What a run that wrote problems, met main logs in the other WD units or
  // wrote into a temporary folder tells the user; empty otherwise.
  std::string RunReport(const std::vector<std::string>& otherUnitLogs,
                        bool inTemporaryFolder) const;
#ifdef __WXMSW__
  // The system announces changed locale settings with WM_SETTINGCHANGE.
  WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
#endif

  MainFormDialogs dialogs_;
  bool shownBefore_ = false;
};
