// The error-log lines of one month: written to the error log as they come,
// or, for a month converted on a worker thread, kept until the month's turn
// comes, so that the error log holds every month's lines in the order of a
// run of one month after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Converter;

class MonthProblems {
 public:
  // Lines go to converter's error log (Converter::LogMessage); with deferred
  // they are kept until WriteDeferred.
  MonthProblems(Converter& converter, bool deferred) : converter_(converter), deferred_(deferred) {}

  // Adds "<file> line <line>: <message>". Throws ErrorLogError when the line
  // cannot be written at once.
  void Add(const std::string& file, std::int32_t line, const std::string& message);
  // Adds text as it stands; throws as the above.
  void Add(std::string text);
  // Writes the lines kept so far, oldest first. Throws ErrorLogError (while
  // deferred, what the error log took of the line that could not be written
  // is taken back); called again, it goes on with that line.
  void WriteDeferred();
  // From now on lines go to the error log as they come.
  void Undefer() { deferred_ = false; }

  // The lines added.
  std::int32_t count() const { return count_; }
  // The kept lines written so far.
  std::size_t written() const { return written_; }
  // The first lines that an earlier conversion of the same month already
  // wrote to the error log: added and counted, but not written again.
  void SkipWritten(std::size_t lines) { skip_ = lines; }

 private:
  Converter& converter_;
  bool deferred_;
  std::vector<std::string> kept_;
  std::size_t written_ = 0;  // kept lines already written
  std::size_t skip_ = 0;     // lines still to add without writing them
  std::int32_t count_ = 0;
};
