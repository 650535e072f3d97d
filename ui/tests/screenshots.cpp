// Pictures of both windows for the documentation: the main window after a
// main log was selected, and the progress window over it during a run.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ui/main_form.h"
#include "ui/please_wait_form.h"
#include "ui_test_support.h"

namespace {

void SettleAWhile() {
  for (int i = 0; i < 20; ++i) {
    Settle();
    wxMilliSleep(25);
  }
}

// Writes the screen area of window, its frame included, as a PNG.
bool Capture(const wxWindow& window, const std::string& path) {
  const wxRect r = window.GetScreenRect();
  const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                              std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                              std::to_string(r.y) + " +repage '" + path + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
  }
  std::printf("%s: %dx%d\n", path.c_str(), r.width, r.height);
  return true;
}

}  // namespace

int WriteScreenshots(const std::string& folder) {
  const std::string example = std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt";
  auto* form = new TMainForm(MainFormDialogs{
      [&](wxWindow&, const std::string&) { return std::optional<std::string>(example); },
      [](wxWindow&, const std::string&) {}, [](wxWindow&, const std::string&) {}});
  form->PleaseWaitForm = new TPleaseWaitForm(form);
  form->Show();
  Click(form->btnSelect);
  // The picture shows a station's folder, not the folder of the machine that
  // took it.
  form->lbledtWLfile->ChangeValue("/home/station/wdlogs/12023lg.txt");
  SettleAWhile();
  bool ok = Capture(*form, folder + "/main-window.png");

  // What the progress window shows at the second count report of a run.
  TPleaseWaitForm& progress = *form->PleaseWaitForm;
  progress.updatefilename("122023lg.txt");
  progress.updateindoorfilename("122023indoorlog.txt");
  progress.updatevantagefilename("122023vantagelog.txt");
  progress.updatecount(200);
  form->Disable();
  progress.Show();
  SettleAWhile();
  ok = Capture(progress, folder + "/progress-window.png") && ok;

  form->Destroy();
  wxTheApp->ProcessIdle();
  return ok ? 0 : 1;
}
