// wd2brevlo: the window program. Start-up order: the application object is
// initialised, the main window is created and becomes the application's
// main window (it owns the task-bar button), the progress window is created
// hidden, and the message loop runs until the main window closes. The
// program reads no command-line arguments, environment variables or
// settings files, and saves nothing.
#include <wx/app.h>

#include "platform/locale.h"
#include "ui/main_form.h"
#include "ui/please_wait_form.h"

class TApplication : public wxApp {
 public:
  bool OnInit() override {
    platform::InitProcessLocale();
    SetAppName("wd2brevlo");
    // A window without a parent owns a task-bar button of its own.
    auto* MainForm = new TMainForm();
    SetTopWindow(MainForm);
    // A child of the main window: no task-bar button of its own, and
    // destroyed with the main window when the loop ends.
    MainForm->PleaseWaitForm = new TPleaseWaitForm(MainForm);
    // Showing runs FormShow, centres the window and focuses Exit.
    MainForm->Show();
    return true;
  }
};

wxIMPLEMENT_APP(TApplication);
