// Helpers for the window tests: a temporary folder on disk, Weather Display
// logs written into it, letting the windows settle, and a look at where and
// how large controls are.
#pragma once

#include <wx/window.h>

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string operator/(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  void MakeFolder(const std::string& name) const;
  // Names of the files in the folder name (relative to path()), sorted.
  std::vector<std::string> Files(const std::string& name) const;

 private:
  std::string path_;
};

// A Weather Display main log of January 2013: the header and `lines` data
// lines, ten minutes apart.
std::string MainLog(int lines);
// Its indoor companion, line for line.
std::string IndoorLog(int lines);

// Lets the windows handle what is pending (showing, sizing, painting).
void Settle();

// Clicks a button through the toolkit's own event, as a user's click does.
void Click(wxWindow* button);

// What is wrong with the arrangement of the controls inside window: any
// control that extends beyond its parent, is smaller than its best size, or
// overlaps a sibling other than a group box that frames it clear of its
// caption and edges. Empty when all is well.
std::vector<std::string> LayoutProblems(wxWindow& window);
