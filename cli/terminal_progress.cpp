/*
 * Draws the progress line. With main logs converted in parallel it shows how many months are done;
 * otherwise it shows the main log in hand with its companions, line count and share read.
 */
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
  // "\r" returns to the start of the line and the ANSI sequence "\x1b[K" erases what is left of an
  // earlier, longer text.
  err_ << '\r' << text << "\x1b[K" << std::flush;
  shown_ = true;
}

std::string TerminalProgress::MainLogText() const {
  std::string position;
  if (count_ > 0) position = "[" + std::to_string(position_) + "/" + std::to_string(count_) + "] ";
  std::string text = main_;
  if (!indoor_.empty()) text += " + indoor";
  if (!vantage_.empty()) text += " + vantage";
  text += ": " + std::to_string(lines_) + " lines";
  if (size_ > 0) {
    // bytesRead_ is clamped to size_, so the share never passes 100: 360 of 1000 bytes gives 36%.
    text += ", " + std::to_string(std::min<std::uint64_t>(bytesRead_, size_) * 100 / size_) + "%";
  }
  constexpr std::size_t kColumns = 79;
  const std::string verb = "Converting ";
  // "Converting " is dropped whenever keeping it would pass 79 columns.
  return position.size() + verb.size() + text.size() <= kColumns ? position + verb + text
                                                                 : position + text;
}
