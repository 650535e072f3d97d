// One application object serves every window test of the process. Started
// with --screenshots=FOLDER, the program instead writes pictures of both
// windows into FOLDER (see scripts/screenshots.sh).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <string>

int WriteScreenshots(const std::string& folder);

namespace {

class TestApp : public wxApp {
 public:
  // No command line of its own to parse: the arguments are the tests'.
  bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const char* kScreenshots = "--screenshots=";
  std::string screenshots;
  if (argc > 1 && std::strncmp(argv[1], kScreenshots, std::strlen(kScreenshots)) == 0) {
    screenshots = argv[1] + std::strlen(kScreenshots);
    argc = 1;
  }
  ::testing::InitGoogleTest(&argc, argv);

  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "The window toolkit could not start (is there a display?)\n");
    return 1;
  }
  // The tests create and destroy main windows one after another.
  wxTheApp->SetExitOnFrameDelete(false);
  const int result = screenshots.empty() ? RUN_ALL_TESTS() : WriteScreenshots(screenshots);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
