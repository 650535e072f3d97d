// The command line's progress on a terminal: one line on the error stream,
// rewritten in place as the run goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "conversion/progress_sink.h"

// Progress on one terminal line, rewritten in place: in a run over a folder
// which main log of how many, and how much of the one in hand is read; with
// main logs converted in parallel, how many of them are done.
class TerminalProgress final : public ProgressSink {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Finish(); }

  // A main log starts: the position-th of count (both 0 outside a run over
  // a folder), with size bytes (0 when unknown).
  void StartFile(std::size_t position, std::size_t count, std::uint64_t size) {
    if (parallel_) return;
    position_ = position;
    count_ = count;
    size_ = size;
    Show();
  }
  void updatefilename(const std::string& filename) override {
    Finish();
    main_ = filename;
    indoor_.clear();
    vantage_.clear();
    lines_ = 0;
    bytesRead_ = 0;
  }
  void updateindoorfilename(const std::string& filename) override { indoor_ = filename; }
  void updatevantagefilename(const std::string& filename) override {
    vantage_ = filename;
    Show();
  }
  void updatebytesread(std::uint64_t bytes) override { bytesRead_ = bytes; }
  void updatecount(std::int32_t num) override {
    lines_ = num;
    Show();
  }
  // A main log is done, after linesRead lines: the line ends at that true
  // count, and at 100 % when the log was read to its end.
  void EndFile(std::int32_t linesRead, bool readToEnd) {
    if (parallel_) return;
    lines_ = linesRead;
    if (readToEnd) bytesRead_ = size_;
    Show();
  }
  void updatemonthsdone(std::size_t done, std::size_t count) override {
    parallel_ = true;
    position_ = done;
    count_ = count;
    Show();
  }
  // Ends the progress line so that other messages start on a line of their own.
  void Finish() {
    if (shown_) err_ << '\n';
    shown_ = false;
  }

 private:
  void Show();
  // Within 79 columns, so that a console of 80 never wraps it: the
  // companions, whose names repeat the main log's month, by their kind.
  std::string MainLogText() const;

  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  bool parallel_ = false;
  std::string main_, indoor_, vantage_;
  std::int32_t lines_ = 0;
  std::size_t position_ = 0, count_ = 0;
  std::uint64_t size_ = 0, bytesRead_ = 0;
};
