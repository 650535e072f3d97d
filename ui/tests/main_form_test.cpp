/*
 * Drives the main window through its controls as a user would, then checks what it shows and what
 * it writes. The MainWindow fixture builds a TMainForm with its TPleaseWaitForm over a temporary
 * folder. It answers the file dialog from chosen and records each error and warning box, together
 * with whether the main window was enabled and the progress window shown at that moment. Save runs
 * are judged against ReferenceRun, which runs Converter directly with a copy of the window's
 * settings and locale, so the window must pass on exactly what its controls show. Other tests
 * cover captions, style, tab order, the file dialog, long paths and layout.
 */
#include "ui/main_form.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/please_wait_form.h"
#include "ui_test_support.h"

namespace {

// UTF-8 is used so that captions such as "°C" compare byte for byte with the literals below.
std::string Utf8(const wxString& text) { return text.utf8_string(); }

// A message box as the window called it, with the state of both windows at
// that moment.
struct ShownError {
  std::string message;
  // Both flags are read inside the dialog callbacks. Tests use them to check that the windows were
  // restored before the box appeared, not after.
  bool mainEnabled;
  bool progressShown;
};

// A main window with its progress window, shown as at start-up, whose
// dialogs answer from the test; its output folder lies in a fresh temporary
// folder.
class MainWindow : public ::testing::Test {
 protected:
  // The logs and Converted folders are made before OpenWindow, which points the window's output at
  // folder/Converted.
  MainWindow() {
    folder.MakeFolder("logs");
    folder.MakeFolder("Converted");
    OpenWindow();
    Settle();
  }

  // This runs before the members are destroyed, so the window is gone before folder is.
  ~MainWindow() override { CloseWindow(); }

  // Opens a new main window with its progress window, in place of the one
  // open before; its output goes to folder/Converted.
  void OpenWindow() {
    // CloseWindow runs first so that only one main window is ever open; tests that call OpenWindow
    // again get fresh selections and labels.
    CloseWindow();
    // The three callbacks stand in for the file dialog (it records where the dialog would start
    // and answers with chosen), the error box and the warning box, in that order.
    form = new TMainForm(MainFormDialogs{
        [this](wxWindow&, const std::string& lastChosen) {
          dialogStarts.push_back(lastChosen);
          return chosen;
        },
        [this](wxWindow&, const std::string& message) {
          // The state is read at the moment the window calls the box, not afterwards.
          errors.push_back({message, form->IsEnabled(), form->PleaseWaitForm->IsShown()});
        },
        [this](wxWindow&, const std::string& message) {
          warnings.push_back({message, form->IsEnabled(), form->PleaseWaitForm->IsShown()});
        }});
    // The test creates the progress window itself with form as its owner; it starts hidden.
    form->PleaseWaitForm = new TPleaseWaitForm(form);
    form->Show();
    // This must come after Show: showing resets ConvertedFolder to the Converted folder beside the
    // program, as ShowingTakesTheLocaleValuesAndTheFolderBesideTheProgram checks.
    form->converter.settings.ConvertedFolder = folder / "Converted/";
  }

  void CloseWindow() {
    // Destroy only schedules a top-level window for deletion; ProcessIdle carries it out, which
    // also clears the weak reference form. Once form is null there is nothing to destroy.
    if (form) form->Destroy();
    wxTheApp->ProcessIdle();
  }

  void Select(const std::optional<std::string>& path) {
    // std::nullopt makes the dialog answer as if cancelled.
    chosen = path;
    Click(form->btnSelect);
  }

  // Writes a main log (and its indoor companion) into logs/.
  void WriteLog(const std::string& name, int lines, bool indoor = false) {
    folder.Write("logs/" + name, MainLog(lines));
    // The companion's name replaces the trailing "lg.txt" (six characters) with "indoorlog.txt".
    // For example, "12013lg.txt" keeps "12013" and becomes "12013indoorlog.txt".
    if (indoor)
      folder.Write("logs/" + name.substr(0, name.size() - 6) + "indoorlog.txt", IndoorLog(lines));
  }

  // Runs the library directly with the window's settings, writing into
  // folder/reference; returns the failure's message, if any.
  // A run that fails writes nothing, so it may use the window's own output
  // folder.
  std::optional<std::string> ReferenceRun(bool ownFolder = true) {
    // The run copies the window's settings and user locale so that the reference sees exactly what
    // the window passed on. NullProgressSink keeps it off the screen. A thrown exception's text is
    // returned so it can be compared with the window's error box.
    folder.MakeFolder("reference");
    Converter reference;
    reference.settings = form->converter.settings;
    // With ownFolder false the run writes to the window's output folder; failure tests use this
    // because a failing run writes nothing there.
    if (ownFolder) reference.settings.ConvertedFolder = folder / "reference/";
    reference.userLocale = form->converter.userLocale;
    NullProgressSink sink;
    try {
      reference.RunConversion(sink);
    } catch (const std::exception& error) {
      return error.what();
    }
    return std::nullopt;
  }

  // This is the state every run must leave behind: the main window enabled again and the progress
  // window hidden.
  void ExpectIdle() {
    EXPECT_TRUE(form->IsEnabled());
    EXPECT_FALSE(form->PleaseWaitForm->IsShown());
  }

  // Declared first, so it exists before the constructor's body makes folders in it, and it is
  // destroyed after every other member.
  TempFolder folder;
  wxWeakRef<TMainForm> form;
  std::optional<std::string> chosen;
  std::vector<std::string> dialogStarts;  // what the dialog was given, each time
  std::vector<ShownError> errors;
  // The callbacks append errors and warnings in the order the boxes would appear. Tests clear them
  // between cases.
  std::vector<ShownError> warnings;
};

TEST_F(MainWindow, StartsWithItsCaptionsAndFirstChoices) {
  EXPECT_EQ(Utf8(form->GetTitle()), "Weather Display to Brevlo converter");
  const std::vector<std::pair<wxControl*, std::string>> captions = {
      {form->lbl1, "1. Click 'Select' to choose a lg.txt file"},
      {form->lbl5, "2. Tick to process all lg.txt files in the same directory"},
      {form->lbl3, "3. Choose the units in the WD files"},
      {form->lbl6, "4. Choose the required units in the Brevlo files"},
      {form->lbl2, "5. Click 'Save' to convert and save"},
      {form->lbledtWLfileLabel, "WD file"},
      {form->btnExit, "Exit"},
      {form->btnSelect, "Select"},
      {form->btnSave, "Save"},
      {form->GroupBox2, "Brevlo Units"},
      {form->chkAllFiles, ""},
  };
  for (const auto& [control, caption] : captions) {
    EXPECT_EQ(Utf8(control->GetLabelText()), caption);
  }
  const std::string credit = Utf8(form->lbl4->GetLabelText());
  // Only fragments are checked, so that the rest of the credit line's wording may vary.
  EXPECT_NE(credit.find("v1.3"), std::string::npos) << credit;
  EXPECT_NE(credit.find("2014"), std::string::npos) << credit;

  struct Group {
    wxRadioBox* group;
    std::string caption;
    std::vector<std::string> items;
  };
  const std::vector<Group> groups = {
      {form->WindGroup, "Wind", {"m/s", "mph", "km/h", "kts"}},
      {form->PressureGroup, "Pressure", {"mb", "hPa", "in"}},
      {form->TempGroup, "Temp", {"°C", "°F"}},
      {form->RainGroup, "Rainfall", {"mm", "in"}},
      {form->rgWDunits, "WD units", {"US (mph/inHg/F/in)", "Metric (kts/mb/C/mm)"}},
  };
  // Every group must start on its first item.
  for (const Group& g : groups) {
    EXPECT_EQ(Utf8(g.group->GetLabel()), g.caption);
    std::vector<std::string> items;
    for (unsigned i = 0; i < g.group->GetCount(); ++i) items.push_back(Utf8(g.group->GetString(i)));
    EXPECT_EQ(items, g.items) << g.caption;
    EXPECT_EQ(g.group->GetSelection(), 0) << g.caption;
  }

  EXPECT_FALSE(form->chkAllFiles->GetValue());
  EXPECT_EQ(Utf8(form->lbledtWLfile->GetValue()), "");
  EXPECT_EQ(form->converter.settings.WDfilename, "");
  EXPECT_FALSE(form->PleaseWaitForm->IsShown());
  EXPECT_TRUE(form->IsEnabled());
  // Exit is both the default button and the control with the focus, so Enter and the first key
  // press go to it.
  EXPECT_EQ(form->GetDefaultItem(), form->btnExit);
  EXPECT_EQ(wxWindow::FindFocus(), form->btnExit);
  // The program's one icon, 32 x 32, whatever size the system's icons have.
  const wxIcon icon = form->GetIcons().GetIcon(wxSize(32, 32), wxIconBundle::FALLBACK_NONE);
  EXPECT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetWidth(), 32);
  EXPECT_EQ(icon.GetHeight(), 32);
}

TEST_F(MainWindow, HasAFixedBorderWithoutMaximiseButton) {
  const long style = form->GetWindowStyleFlag();
  EXPECT_TRUE(style & wxSYSTEM_MENU);
  EXPECT_TRUE(style & wxCLOSE_BOX);
  EXPECT_TRUE(style & wxMINIMIZE_BOX);
  EXPECT_FALSE(style & wxMAXIMIZE_BOX);
  EXPECT_FALSE(style & wxRESIZE_BORDER);
}

TEST_F(MainWindow, TabOrderRunsFromExitToTheSourceUnits) {
  // Tab visits the controls that take the focus in the order of the
  // window's children.
  std::vector<wxWindow*> order;
  // lbl1's parent is the window that holds all the controls. Children that take no keyboard focus,
  // such as the labels, are skipped.
  for (wxWindow* child : form->lbl1->GetParent()->GetChildren()) {
    if (child->AcceptsFocusFromKeyboard()) order.push_back(child);
  }
  const std::vector<wxWindow*> expected = {
      form->btnExit,       form->lbledtWLfile, form->btnSelect, form->btnSave,     form->WindGroup,
      form->PressureGroup, form->TempGroup,    form->RainGroup, form->chkAllFiles, form->rgWDunits};
  EXPECT_EQ(order, expected);
}

TEST_F(MainWindow, ShowingTakesTheLocaleValuesAndTheFolderBesideTheProgram) {
  // The POSIX "C" locale: "." as decimal separator, hence "," between fields;
  // dates with "/", times with ":", English month names.
  std::setlocale(LC_ALL, "C");
  // Nonsense values are set first so that the checks below prove showing overwrote them.
  ConversionSettings& s = form->converter.settings;
  s.ListSep = "x";
  s.DecimalSep = "y";
  s.ConvertedFolder = "z";
  form->converter.userLocale = UserLocaleFormat{"-", "-", "-", {}};
  // The values are taken on showing, so the window is hidden and shown again after the locale
  // change.
  form->Hide();
  form->Show();

  EXPECT_EQ(s.ListSep, ",");
  EXPECT_EQ(s.DecimalSep, ".");
  EXPECT_EQ(s.DecimalSepStr(), ".");
  const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  // The folder must end with the path separator, since file names are appended to it.
  EXPECT_EQ(s.ConvertedFolder,
            Utf8(program.GetPathWithSep() + "Converted" + wxFileName::GetPathSeparator()));
  const UserLocaleFormat& user = form->converter.userLocale;
  EXPECT_EQ(user.decimalSeparator, ".");
  EXPECT_EQ(user.dateSeparator, "/");
  EXPECT_EQ(user.timeSeparator, ":");
  EXPECT_EQ(user.shortMonthNames[0], "Jan");
  EXPECT_EQ(user.shortMonthNames[11], "Dec");
}

TEST_F(MainWindow, SelectTakesOnlyAConfirmedExistingFile) {
  WriteLog("12013lg.txt", 5);
  WriteLog("22013lg.txt", 5);
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"cancelled", std::nullopt, folder / "logs/12013lg.txt"},
      {"typed a name that does not exist", folder / "logs/32013lg.txt",
       folder / "logs/12013lg.txt"},
      {"a folder, not a file", folder / "logs", folder / "logs/12013lg.txt"},
      {"another existing file", folder / "logs/22013lg.txt", folder / "logs/22013lg.txt"},
  };
  // Each case first selects 12013lg.txt, so a rejected answer must leave that selection, both in
  // the settings and in the box.
  for (const Case& c : cases) {
    Select(folder / "logs/12013lg.txt");
    Select(c.answer);
    EXPECT_EQ(form->converter.settings.WDfilename, c.expected) << c.what;
    EXPECT_EQ(Utf8(form->lbledtWLfile->GetValue()), c.expected) << c.what;
  }
  // A rejected answer is dropped silently, without an error box.
  EXPECT_TRUE(errors.empty());
}

// The state of both windows the first time pending events run during a run.
struct Observation {
  bool ran = false;
  // These defaults are only compared when ran is true.
  bool mainEnabled = true;
  bool progressShown = false;
  std::string count;
  std::string file;
};

struct SaveCase {
  const char* what;
  std::vector<std::pair<std::string, int>> logs = {};  // main logs and their data lines
  bool indoor = false;                                 // the first log has its indoor companion
  std::string selected = {};
  // The items chosen in WindGroup, PressureGroup, TempGroup, RainGroup and
  // rgWDunits.
  int wind = 0, pressure = 0, temp = 0, rain = 0, wdUnits = 0;
  bool allFiles = false;
  std::vector<std::string> outputs = {};  // the files in Converted afterwards
  // The progress window's labels afterwards; no file: not checked.
  std::string file = {}, indoorName = {}, count = {};
  // With none, the progress window must not have processed pending events during the run at all.
  std::optional<std::string> countAtFirstEvents = {};  // none: events never ran during the run
  bool unitWarning = false;  // the logs' units are not the chosen ones: a warning follows
};

TEST_F(MainWindow, SaveConvertsWithTheChoicesShownAndRestoresTheWindow) {
  // By these cases, 250 data lines give a count of 100 at the first event processing and 200 at
  // the end, while 50 lines leave the count at 0 and no events run before the run ends.
  const std::vector<SaveCase> cases = {
      {.what = "a month of 250 lines",
       .logs = {{"12013lg.txt", 250}},
       .indoor = true,
       .selected = "12013lg.txt",
       .outputs = {"Jan13log.txt"},
       .file = "12013lg.txt",
       .indoorName = "12013indoorlog.txt",
       .count = "200",
       .countAtFirstEvents = "100"},
      {.what = "a month too short for a count, in other units",
       .logs = {{"12013lg.txt", 50}},
       .selected = "12013lg.txt",
       .wind = 2,
       .pressure = 2,
       .temp = 1,
       .rain = 1,
       .wdUnits = 1,
       .outputs = {"Jan13log.txt"},
       .file = "12013lg.txt",
       .count = "0",
       .unitWarning = true},
      {.what = "every month of the folder",
       .logs = {{"12013lg.txt", 250}, {"22013lg.txt", 250}},
       .selected = "22013lg.txt",
       .wind = 3,
       .pressure = 1,
       .allFiles = true,
       .outputs = {"Feb13log.txt", "Jan13log.txt"},
       .count = "200",
       .countAtFirstEvents = "100"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case opens a fresh window so that selections and labels from the case before do not
    // carry over.
    OpenWindow();
    Settle();
    warnings.clear();
    // The logs sit in a folder named after the case, and output goes to a separate folder ending
    // in "-out".
    folder.MakeFolder(c.what);
    auto path = [&](const std::string& name) {
      return folder / (std::string(c.what) + "/" + name);
    };
    for (std::size_t i = 0; i < c.logs.size(); ++i) {
      folder.Write(std::string(c.what) + "/" + c.logs[i].first, MainLog(c.logs[i].second));
    }
    if (c.indoor)
      folder.Write(std::string(c.what) + "/12013indoorlog.txt", IndoorLog(c.logs[0].second));
    const std::string output = std::string(c.what) + "-out";
    folder.MakeFolder(output);
    form->converter.settings.ConvertedFolder = folder / (output + "/");

    Select(path(c.selected));
    // Only Select decides what is converted, not the edit's text.
    form->lbledtWLfile->ChangeValue("typed-but-never-read.txt");
    form->WindGroup->SetSelection(c.wind);
    form->PressureGroup->SetSelection(c.pressure);
    form->TempGroup->SetSelection(c.temp);
    form->RainGroup->SetSelection(c.rain);
    form->rgWDunits->SetSelection(c.wdUnits);
    form->chkAllFiles->SetValue(c.allFiles);

    // The queued call runs the first time pending events are processed. During Save that happens
    // only when the progress window lets them run. The shared pointer keeps the Observation alive
    // for the lambda however late it runs.
    auto seen = std::make_shared<Observation>();
    // A plain pointer is captured because the window stays open until the next OpenWindow, after
    // this case's checks.
    TMainForm* window = form;
    wxTheApp->CallAfter([seen, window] {
      seen->ran = true;
      seen->mainEnabled = window->IsEnabled();
      seen->progressShown = window->PleaseWaitForm->IsShown();
      seen->count = Utf8(window->PleaseWaitForm->lblNum->GetLabelText());
      seen->file = Utf8(window->PleaseWaitForm->lblFileName->GetLabelText());
    });
    Click(form->btnSave);
    // The copy is taken right after Save returns. If the queued call first runs in Settle below,
    // the copy keeps ran false.
    const Observation during = *seen;
    Settle();

    ExpectIdle();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(warnings.size(), c.unitWarning ? 1u : 0u);
    const ConversionSettings& s = form->converter.settings;
    EXPECT_EQ(s.WDfilename, path(c.selected));
    // The unit settings must equal the items chosen, read in SaveCase's order.
    EXPECT_EQ(std::vector<int>({static_cast<int>(s.WindUnit), static_cast<int>(s.PressUnit),
                                static_cast<int>(s.TempUnit), static_cast<int>(s.RainUnit),
                                static_cast<int>(s.WDunits)}),
              std::vector<int>({c.wind, c.pressure, c.temp, c.rain, c.wdUnits}));
    EXPECT_EQ(s.AllFiles, c.allFiles);

    EXPECT_EQ(folder.Files(output), c.outputs);
    // The reference run uses the settings the window kept, so matching bytes prove the window
    // converted with them.
    EXPECT_EQ(ReferenceRun(), std::nullopt);
    for (const std::string& name : c.outputs) {
      const std::string written = folder.Read(output + "/" + name);
      EXPECT_EQ(written, folder.Read("reference/" + name)) << name;
      // This counts CRLF-ended lines. Every output must have as many lines as the first log has
      // data lines; the logs within each case all have the same count.
      std::size_t lines = 0;
      for (std::size_t at = written.find("\r\n"); at != std::string::npos;
           at = written.find("\r\n", at + 2)) {
        ++lines;
      }
      EXPECT_EQ(lines, static_cast<std::size_t>(c.logs[0].second)) << name;
    }
    // The reference folder is removed so the next case's reference output starts empty.
    std::filesystem::remove_all(folder / "reference");

    const TPleaseWaitForm& progress = *form->PleaseWaitForm;
    // When all files are converted, which file the label names last is not checked.
    if (!c.file.empty()) {
      EXPECT_EQ(Utf8(progress.lblFileName->GetLabelText()), c.file);
    }
    EXPECT_EQ(Utf8(progress.lblindoor->GetLabelText()), c.indoorName);
    EXPECT_EQ(Utf8(progress.lblvantage->GetLabelText()), "");
    EXPECT_EQ(Utf8(progress.lblNum->GetLabelText()), c.count);

    // The queued call ran during Save exactly when a count at first events is expected.
    EXPECT_EQ(during.ran, c.countAtFirstEvents.has_value());
    if (c.countAtFirstEvents) {
      EXPECT_FALSE(during.mainEnabled);
      EXPECT_TRUE(during.progressShown);
      EXPECT_EQ(during.count, *c.countAtFirstEvents);
      EXPECT_FALSE(during.file.empty());
    }
  }
}

TEST_F(MainWindow, AFailedRunRestoresTheWindowsThenShowsTheMessage) {
  WriteLog("12013lg.txt", 120);
  folder.Write("logs/xlg.txt", MainLog(120));
  struct Case {
    const char* what;
    std::string selected;  // empty: nothing selected
    std::string outputFolder;
  };
  const std::vector<Case> cases = {
      {"nothing selected", "", "Converted"},
      {"a file name without month and year", "logs/xlg.txt", "Converted"},
      {"no output folder", "logs/12013lg.txt", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    // This undoes the previous case's selection, since Select keeps the last one taken.
    form->converter.settings.WDfilename.clear();
    if (!c.selected.empty()) Select(folder / c.selected);
    // The "missing" folder is never made, so that case's run has no output folder.
    form->converter.settings.ConvertedFolder = folder / (c.outputFolder + "/");

    Click(form->btnSave);

    ExpectIdle();
    // The library must fail on the same input, and its message must be the box's text.
    const std::optional<std::string> expected = ReferenceRun(false);
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, *expected);
    // The box appears only after the main window is enabled again and the progress window hidden.
    EXPECT_TRUE(errors[0].mainEnabled);
    EXPECT_FALSE(errors[0].progressShown);
    EXPECT_TRUE(folder.Files("Converted").empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  }
}

TEST_F(MainWindow, ARunThatWroteProblemsOrMetOtherUnitsSaysSoOnce) {
  const std::string bad = MainLog(3) + "\r\n" + MainLog(2).substr(MainLog(0).size());
  folder.Write("logs/12013lg.txt", bad);
  folder.Write("logs/12013indoorlog.txt", IndoorLog(5));
  folder.Write("logs/22013lg.txt", MainLog(0));
  folder.Write("logs/32013lg.txt", MainLog(5));
  const std::string errorLog = folder / "Converted/errorlog.txt";
  const std::string us = "US (mph/inHg/F/in)";
  const std::string metric = "Metric (kts/mb/C/mm)";
  struct Case {
    const char* what;
    std::string selected;
    int wdUnits;
    bool allFiles;
    std::vector<std::string> logged;  // the lines the run adds to the error log
    std::string message;              // empty: no message box
  };
  const std::string badLine = "12013lg.txt line 4: List index out of bounds (0)";
  auto looksUs = [&](const std::string& log) {
    return log + " looks like " + us + " data, but WD units is " + metric +
           ": its values were converted as " + metric + " data. Choose " + us +
           " under WD units and convert it again.";
  };
  const std::vector<Case> cases = {
      {"a companion selected",
       "12013indoorlog.txt",
       0,
       false,
       {"12013indoorlog.txt line 1: List index out of bounds (7)"},
       "1 problem was written to the error log:\n\n" + errorLog},
      {"a month ending on a bad line",
       "12013lg.txt",
       0,
       false,
       {badLine},
       "1 problem was written to the error log:\n\n" + errorLog},
      {"the same month read as metric",
       "12013lg.txt",
       1,
       false,
       {badLine},
       "1 problem was written to the error log:\n\n" + errorLog + "\n\n" + looksUs("12013lg.txt")},
      {"a clean month read as metric",
       "32013lg.txt",
       1,
       false,
       {},
       "The WD units do not fit 32013lg.txt.\n\n" + looksUs("32013lg.txt")},
      {"a clean month read as US", "32013lg.txt", 0, false, {}, ""},
      {"every month of the folder",
       "32013lg.txt",
       0,
       true,
       {badLine, "22013lg.txt line 1: List index out of bounds (0)"},
       "2 problems were written to the error log:\n\n" + errorLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    warnings.clear();
    // Lines of earlier runs do not count.
    folder.Write("Converted/errorlog.txt", "an earlier problem\r\n");
    Select(folder / ("logs/" + c.selected));
    form->rgWDunits->SetSelection(c.wdUnits);
    form->chkAllFiles->SetValue(c.allFiles);

    Click(form->btnSave);

    ExpectIdle();
    EXPECT_TRUE(errors.empty());
    std::vector<std::string> logged;
    std::string text = folder.Read("Converted/errorlog.txt");
    // The search starts from the front each time because each found line is erased. Text after the
    // last CRLF is ignored.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) {
      logged.push_back(text.substr(0, at));
      text.erase(0, at + 2);
    }
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "an earlier problem");
    logged.erase(logged.begin());
    std::vector<std::string> expected = c.logged;
    // Both lists are sorted, so the order in which months are reported is not checked.
    std::sort(logged.begin(), logged.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logged, expected);
    // With an empty message, the run must show no box at all.
    if (c.message.empty()) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.message);
    EXPECT_TRUE(warnings[0].mainEnabled);
    EXPECT_FALSE(warnings[0].progressShown);
  }
}

TEST_F(MainWindow, AFailureAfterProblemsTellsBothInOneBox) {
  // Four months with one problem each and a name that ends the run.
  for (const char* name : {"12013lg.txt", "22013lg.txt", "32013lg.txt", "42013lg.txt"}) {
    // Each of these logs has no data lines, so each month converted before the run stops adds one
    // problem.
    folder.Write(std::string("logs/") + name, MainLog(0));
  }
  folder.Write("logs/xlg.txt", MainLog(3));
  Select(folder / "logs/12013lg.txt");
  form->chkAllFiles->SetValue(true);

  Click(form->btnSave);

  ExpectIdle();
  EXPECT_TRUE(warnings.empty());
  const std::optional<std::string> failure = ReferenceRun();
  ASSERT_TRUE(failure.has_value());
  // The months listed before the bad name were converted.
  const std::vector<std::string> listed = platform::RealFileSystem().ListFiles(folder / "logs");
  // Months are converted in listing order until xlg.txt ends the run, so the number of months
  // listed before it is the number of problems.
  const auto problems = std::find(listed.begin(), listed.end(), "xlg.txt") - listed.begin();
  const std::string errorLog = folder / "Converted/errorlog.txt";
  const std::vector<std::string> expected = {
      *failure,
      *failure + "\n\n1 problem was written to the error log:\n\n" + errorLog,
      *failure + "\n\n" + std::to_string(problems) +
          " problems were written to the error log:\n\n" + errorLog,
  };
  ASSERT_EQ(errors.size(), 1u);
  // The message depends on the problem count. With 0 problems it is the failure alone, with 1 it
  // is the singular wording, and with 2 or more it is the plural. For example, a listing with all
  // four months before xlg.txt gives "4 problems".
  EXPECT_EQ(errors[0].message, expected[std::min<std::size_t>(problems, 2)]);
}

// However many logs a run meets in the other units, the message names the
// first three and counts the rest, so that it keeps to a few lines.
TEST_F(MainWindow, TheUnitHintNamesAFewLogsAndCountsTheRest) {
  const std::string us = "US (mph/inHg/F/in)";
  const std::string metric = "Metric (kts/mb/C/mm)";
  const std::string wrongUnits = " data, but WD units is " + metric +
                                 ": their values were "
                                 "converted as " +
                                 metric + " data. Choose " + us +
                                 " under WD units and convert them again.";
  struct Case {
    int logs;
    std::string heading;
    std::string names;  // {n} stands for the n-th main log converted
  };
  const std::vector<Case> cases = {
      {2, "The WD units do not fit 2 main logs.", "{1} and {2} look like "},
      {3, "The WD units do not fit 3 main logs.", "{1}, {2} and {3} look like "},
      {4, "The WD units do not fit 4 main logs.", "{1}, {2}, {3} and 1 more main log look like "},
      {24, "The WD units do not fit 24 main logs.",
       "{1}, {2}, {3} and 21 more main logs look like "},
      {120, "The WD units do not fit 120 main logs.",
       "{1}, {2}, {3} and 117 more main logs look like "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logs);
    std::filesystem::remove_all(folder / "logs");
    folder.MakeFolder("logs");
    // A month of each of ten years, as in an archive.
    for (int i = 0; i < c.logs; ++i) {
      // The month is i % 12 + 1 and the year is 2001 + i / 12. For example, i = 13 gives "2" +
      // "2002", so "22002lg.txt". With 120 logs, this covers ten years.
      WriteLog(std::to_string(i % 12 + 1) + std::to_string(2001 + i / 12) + "lg.txt", 2);
    }
    std::vector<std::string> converted;
    // Only main logs are kept, in listing order, which the message's names follow.
    for (const std::string& name : platform::RealFileSystem().ListFiles(folder / "logs")) {
      if (name.ends_with("lg.txt")) converted.push_back(name);
    }
    ASSERT_EQ(converted.size(), static_cast<std::size_t>(c.logs));
    std::string names = c.names;
    for (int n = 1; n <= 3; ++n) {
      const std::string mark = "{" + std::to_string(n) + "}";
      // Only the marks present in the case are replaced; a case with 2 logs has no {3}.
      if (const std::size_t at = names.find(mark); at != std::string::npos) {
        names.replace(at, mark.size(), converted[n - 1]);
      }
    }
    Select(folder / ("logs/" + converted.front()));
    form->chkAllFiles->SetValue(true);
    // The logs are US but item 1 is metric, so every log in the run fails to fit.
    form->rgWDunits->SetSelection(1);
    warnings.clear();

    Click(form->btnSave);

    ExpectIdle();
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.heading + "\n\n" + names + us + wrongUnits);
  }
}

// A program unpacked whole into the folder for temporary files writes into
// the Converted there, and says so after each run; started from inside its
// zip, without a Converted beside it, it says to unpack the zip.
TEST_F(MainWindow, ARunInATemporaryFolderSaysWhereTheLogsAre) {
  // This replaces the window's check of where it runs, so that it always reports a temporary
  // folder.
  form->runsFromTemporaryFolder = [] { return true; };
  const std::string converted = folder / "Converted";
  const std::string note = "The output folder \"" + converted +
                           "\" lies in the folder for temporary files, which Windows may empty "
                           "at any time. Copy the converted logs to a folder of your own now. "
                           "Better: unpack the zip into a folder of your own, such as Documents, "
                           "and convert there.";
  WriteLog("12013lg.txt", 5);
  // With no data lines, this month gives one problem in the second run.
  folder.Write("logs/22013lg.txt", MainLog(0));
  Select(folder / "logs/12013lg.txt");

  Click(form->btnSave);
  ExpectIdle();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "The converted logs are in a temporary folder.\n\n" + note);
  EXPECT_EQ(folder.Files("Converted"), std::vector<std::string>{"Jan13log.txt"});

  // With problems, the note follows them.
  warnings.clear();
  Select(folder / "logs/22013lg.txt");
  Click(form->btnSave);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "1 problem was written to the error log:\n\n" + converted + "/errorlog.txt\n\n" + note);

  // No Converted: the run fails before any month starts.
  warnings.clear();
  std::filesystem::remove_all(converted);
  // This runs again with 22013lg.txt still selected, but with no Converted folder.
  Click(form->btnSave);
  ExpectIdle();
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message,
            "The output folder \"" + converted +
                "\" does not exist: the program runs from a temporary folder, where Windows puts "
                "a program started from inside a zip.\n\nUnpack the zip first (right-click it "
                "and choose Extract All), then start the program from the unpacked folder, where "
                "the Converted folder lies beside it.");
}

// Paths that differ only in the file's name look the same in the box when it
// shows their start; it shows their end.
TEST_F(MainWindow, TheFileBoxShowsTheFileNameOfALongPath) {
  // The 150-character folder name makes each path far longer than the box, so the box can only
  // show part of it.
  const std::string deep = "logs/" + std::string(150, 'w') + "/";
  folder.MakeFolder(deep);
  folder.Write(deep + "12013lg.txt", MainLog(5));
  folder.Write(deep + "22013lg.txt", MainLog(5));
  std::vector<wxImage> shown;
  for (const char* name : {"12013lg.txt", "22013lg.txt"}) {
    Select(folder / (deep + name));
    // This lets the box scroll and repaint before its pixels are read.
    for (int i = 0; i < 10; ++i) {
      Settle();
      wxMilliSleep(20);
    }
#ifdef __WXMSW__
    // Under Wine the toolkit's yield leaves the box's repainting pending (the
    // program's running message loop does it at once), so the screen would
    // still show the box as first drawn, empty: it paints now, and what it
    // painted reaches the X screen when the thread next waits.
    form->lbledtWLfile->Update();
    ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
#endif
    // The screen's pixels are read, so the test checks what a user sees rather than the box's
    // value.
    shown.push_back(CaptureScreen(form->lbledtWLfile->GetScreenRect()));
  }
  ASSERT_EQ(shown[0].GetSize(), shown[1].GetSize());
  // wxImage holds 3 bytes, RGB, per pixel.
  const std::size_t bytes =
      static_cast<std::size_t>(shown[0].GetWidth()) * shown[0].GetHeight() * 3;
  // The two captures must differ; since the paths differ only at their end, that is the part the
  // box shows.
  EXPECT_FALSE(std::equal(shown[0].GetData(), shown[0].GetData() + bytes, shown[1].GetData()));
}

TEST_F(MainWindow, TheFileBoxIsReadOnlyAndShowsWhatSaveConverts) {
  WriteLog("12013lg.txt", 5);
  // The box cannot be typed into; only Select changes what it shows.
  EXPECT_FALSE(form->lbledtWLfile->IsEditable());
  Select(folder / "logs/12013lg.txt");
  EXPECT_EQ(Utf8(form->lbledtWLfile->GetValue()), form->converter.settings.WDfilename);
}

TEST_F(MainWindow, TheFileDialogIsTitledOpenAndStartsWhereTheLastChoiceLies) {
  WriteLog("12013lg.txt", 5);
  folder.MakeFolder("other");
  folder.Write("other/22013lg.txt", MainLog(5));
  Select(folder / "logs/12013lg.txt");
  Select(std::nullopt);
  Select(folder / "other/22013lg.txt");
  Select(folder / "logs/missinglg.txt");
  // The dialog starts at the last taken file: "" before any, and the same file again after a
  // cancel. The missing file was not taken, so the start stays at other/22013lg.txt.
  EXPECT_EQ(dialogStarts,
            (std::vector<std::string>{"", folder / "logs/12013lg.txt", folder / "logs/12013lg.txt",
                                      folder / "other/22013lg.txt"}));

  struct Case {
    std::string lastChosen;
    std::string folder;
  };
  // The dialog's folder is the folder of the last choice, or "" when there is none.
  const std::vector<Case> cases = {{"", ""}, {folder / "other/22013lg.txt", folder / "other"}};
  for (const Case& c : cases) {
    const std::unique_ptr<wxFileDialog> dialog = MakeOpenDialog(*form, c.lastChosen);
    EXPECT_EQ(Utf8(dialog->GetMessage()), "Open");
    EXPECT_EQ(Utf8(dialog->GetWildcard()), "WD log files|*lg.txt");
    EXPECT_EQ(Utf8(dialog->GetDirectory()), c.folder) << c.lastChosen;
    EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN));
    // Without wxFD_FILE_MUST_EXIST, the window itself rejects names that do not exist, as
    // SelectTakesOnlyAConfirmedExistingFile checks.
    EXPECT_FALSE(dialog->HasFlag(wxFD_FILE_MUST_EXIST));
  }
}

TEST_F(MainWindow, ASecondRunKeepsTheSelectionAndTakesTheNewUnits) {
  WriteLog("12013lg.txt", 30);
  Select(folder / "logs/12013lg.txt");
  Click(form->btnSave);
  const std::string first = folder.Read("Converted/Jan13log.txt");

  // The second run overwrites Jan13log.txt, and the new units must change its bytes.
  form->TempGroup->SetSelection(1);
  form->WindGroup->SetSelection(2);
  Click(form->btnSave);

  ExpectIdle();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(form->converter.settings.WDfilename, folder / "logs/12013lg.txt");
  EXPECT_EQ(ReferenceRun(), std::nullopt);
  const std::string second = folder.Read("Converted/Jan13log.txt");
  EXPECT_EQ(second, folder.Read("reference/Jan13log.txt"));
  EXPECT_NE(second, first);
}

TEST_F(MainWindow, ExitClosesTheWindow) {
  Click(form->btnExit);
  // The close only takes effect once idle processing deletes the window, which clears form.
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(form);
}

TEST_F(MainWindow, AShortRunLeavesTheProgressWindowReadyForTheNext) {
  WriteLog("12013lg.txt", 40);
  WriteLog("22013lg.txt", 150);
  Select(folder / "logs/12013lg.txt");
  // Forty lines is a short run. After each one, the progress window must be hidden again.
  for (int run = 0; run < 2; ++run) {
    Click(form->btnSave);
    Settle();
    EXPECT_FALSE(form->PleaseWaitForm->IsShown()) << run;
  }

  Select(folder / "logs/22013lg.txt");
  auto shown = std::make_shared<bool>(false);
  TMainForm* window = form;
  // On the longer run, the queued call reads whether the progress window is actually on the
  // screen, not just flagged as shown.
  wxTheApp->CallAfter([shown, window] { *shown = window->PleaseWaitForm->IsShownOnScreen(); });
  Click(form->btnSave);
  EXPECT_TRUE(*shown);
  ExpectIdle();
}

TEST_F(MainWindow, EveryControlFitsItsContentAndNoneOverlaps) {
  // Judged as the window is shown, with the sizes the controls then ask for:
  // a GTK edit asks for more height the more it is given, later on.
  OpenWindow();
  EXPECT_EQ(LayoutProblems(*form), std::vector<std::string>());
}

}  // namespace
