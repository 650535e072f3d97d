// How a conversion reports its progress: the window's progress display, the
// command line's terminal printer and the tests' recorder implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // A main log starts; its name without folder.
  virtual void updatefilename(const std::string& filename) = 0;
  // The main log's companions, after it was opened: the name without folder,
  // or empty when the companion does not exist.
  virtual void updateindoorfilename(const std::string& filename) = 0;
  virtual void updatevantagefilename(const std::string& filename) = 0;
  // Every 100th main-log line of a file: 100, 200, ...
  virtual void updatecount(std::int32_t num) = 0;
  // The bytes read so far from the main log in hand; called right before
  // each updatecount.
  virtual void updatebytesread(std::uint64_t /*bytes*/) {}
  // Lets a user interface process its pending events once; called right
  // after each updatecount and at no other time.
  virtual void ProcessWindowEvents() {}
  // With main logs converted in parallel, in place of the calls above: the
  // main logs whose conversion is done, of count; first with 0.
  virtual void updatemonthsdone(std::size_t /*done*/, std::size_t /*count*/) {}
};

// A sink that ignores everything.
class NullProgressSink : public ProgressSink {
 public:
  void updatefilename(const std::string&) override {}
  void updateindoorfilename(const std::string&) override {}
  void updatevantagefilename(const std::string&) override {}
  void updatecount(std::int32_t) override {}
};
