#include "cli/terminal_progress.h"

#include <algorithm>

void TerminalProgress::Show() {
  if (!enabled_) return;
  std::string text;
  if (parallel_) {
    text = "Converting: " + std::to_string(position_) + " of " + std::to_string(count_) +
           " months done";
  } else {
    text = MainLogText();
  }
  err_ << '\r' << text << "\x1b[K" << std::flush;
  shown_ = true;
}

std::string TerminalProgress::MainLogText() const {
  std::string text;
  if (count_ > 0) text += "[" + std::to_string(position_) + "/" + std::to_string(count_) + "] ";
  text += "Converting " + main_;
  if (!indoor_.empty()) text += " + " + indoor_;
  if (!vantage_.empty()) text += " + " + vantage_;
  text += ": " + std::to_string(lines_) + " lines";
  if (size_ > 0) {
    text += ", " + std::to_string(std::min<std::uint64_t>(bytesRead_, size_) * 100 / size_) + "%";
  }
  return text;
}
