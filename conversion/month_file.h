// One output file of a month written whole: its lines go through a large
// buffer into a partial file beside the target, which takes the target's
// place only when the month is committed. Until then the target stays as it
// was, so a run that fails or is killed in the middle of a month leaves the
// month as before, and a month that is committed is complete. A target
// reached through symbolic links is written at the links' end, beside the
// file itself, and the links stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

class MonthFile {
 public:
  // Nothing is opened before the first line needs room on the storage.
  MonthFile(platform::FileSystem& files, std::string target);
  MonthFile(const MonthFile&) = delete;
  MonthFile& operator=(const MonthFile&) = delete;
  // Abandons the month unless it was committed.
  ~MonthFile();

  // The partial file of target: its path followed by ".part". A partial file
  // left by a run that was killed is emptied by the next one.
  static std::string PartialPath(const std::string& target);

  const std::string& target() const { return target_; }
  // The lines appended so far.
  std::int32_t lines() const { return lines_; }
  // Whether writing or closing the partial file has failed.
  bool failed() const { return failure_.has_value(); }

  // Appends bytes and CR LF as one line. Never throws: the first failure of
  // the partial file is kept for Commit, and later lines are only counted.
  void AppendLine(std::string_view bytes);

  // Instead of appending lines: the target already holds exactly the lines
  // lines that would be appended, so nothing is written and Commit leaves
  // it as it is (removing a partial file left by a run that was killed).
  void KeepTarget(std::int32_t lines);

  // Writes what the buffer holds and closes the partial file, freeing the
  // buffer; Commit does it when it has not been done. Never throws.
  void Close();

  // The month is done: the partial file replaces the target, which keeps its
  // owner and permissions (FileSystem::ReplaceFile); a target that already
  // holds exactly these bytes is not touched at all. A month without lines
  // has no file: the target is removed instead (a removal that fails is
  // ignored). Returns nothing on success; otherwise the reason of the
  // first failure (writing, closing or replacing), and then the target is as
  // it was and the partial file is removed. Call at most once.
  [[nodiscard]] std::optional<std::string> Commit();

  // Removes the partial file; the target stays as it was.
  void Abandon();

 private:
  // Writes what the buffer holds.
  void Flush();
  // Whether the closed partial file holds exactly the target's bytes.
  bool Unchanged();
  // Writes bytes to the partial file, opening it first; keeps the first
  // failure.
  void WriteOut(std::string_view bytes);

  platform::FileSystem& files_;
  std::string target_;
  std::string final_;  // the target at the end of its links
  std::string partial_;
  std::unique_ptr<platform::OutputFile> file_;
  std::unique_ptr<char[]> buffer_;  // from the first line until closing
  std::size_t used_ = 0;
  std::int32_t lines_ = 0;
  bool opened_ = false;  // the partial file is ours to remove
  bool done_ = false;    // committed or abandoned
  bool kept_ = false;    // KeepTarget
  std::optional<std::string> failure_;
};
