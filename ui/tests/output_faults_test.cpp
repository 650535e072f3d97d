// Save when the output cannot be written: the folder Converted is missing,
// or it is there but nothing can be written into it (its error log cannot
// be opened). The run ends, the windows are restored, and only then the
// error box names the folder or the error log; the selection and the
// choices stay, and once the folder is fixed, Save converts.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/weakref.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/main_form.h"
#include "ui/please_wait_form.h"
#include "ui_test_support.h"

namespace {

struct ShownError {
  std::string message;
  bool mainEnabled;
  bool progressShown;
};

struct FaultCase {
  const char* what;
  std::vector<std::string> foldersInConverted;  // folders made inside Converted
  bool converted;                               // Converted exists
  std::string named;                            // what the message must name
};

TEST(OutputFaults, SaveReportsTheFolderOrTheErrorLogAfterRestoringTheWindows) {
  const std::vector<FaultCase> cases = {
      {"no folder Converted", {}, false, "Converted"},
      // Nothing can be created in it: the month's log and the error log are
      // taken by folders of their names.
      {"a folder that cannot be written",
       {"Jan13log.txt", "errorlog.txt"},
       true,
       "Converted/errorlog.txt"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.MakeFolder("logs");
    folder.Write("logs/12013lg.txt", MainLog(150));
    if (c.converted) folder.MakeFolder("Converted");
    for (const std::string& name : c.foldersInConverted) folder.MakeFolder("Converted/" + name);

    std::vector<ShownError> errors;
    std::vector<std::string> warnings;
    wxWeakRef<TMainForm> form;
    form = new TMainForm(MainFormDialogs{
        [&](wxWindow&, const std::string&) {
          return std::optional<std::string>(folder / "logs/12013lg.txt");
        },
        [&](wxWindow&, const std::string& message) {
          errors.push_back({message, form->IsEnabled(), form->PleaseWaitForm->IsShown()});
        },
        [&](wxWindow&, const std::string& message) { warnings.push_back(message); }});
    form->PleaseWaitForm = new TPleaseWaitForm(form);
    form->Show();
    Settle();
    form->converter.settings.ConvertedFolder = folder / "Converted/";
    Click(form->btnSelect);
    form->WindGroup->SetSelection(2);

    Click(form->btnSave);

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(folder / c.named), std::string::npos) << errors[0].message;
    EXPECT_TRUE(errors[0].mainEnabled);
    EXPECT_FALSE(errors[0].progressShown);
    EXPECT_EQ(form->converter.settings.WDfilename, folder / "logs/12013lg.txt");
    EXPECT_EQ(form->WindGroup->GetSelection(), 2);

    // Fixed: a writable, empty Converted. The same choices convert.
    for (const std::string& name : c.foldersInConverted) folder.Remove("Converted/" + name);
    folder.MakeFolder("Converted");
    errors.clear();
    Click(form->btnSave);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(folder.Exists("Converted/Jan13log.txt"));

    form->Destroy();
    wxTheApp->ProcessIdle();
  }
}

}  // namespace
