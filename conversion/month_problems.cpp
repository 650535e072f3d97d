#include "conversion/month_problems.h"

#include "conversion/converter.h"

void MonthProblems::Add(const std::string& file, std::int32_t line, const std::string& message) {
  Add(file + " line " + std::to_string(line) + ": " + message);
}

void MonthProblems::Add(std::string text) {
  if (deferred_) {
    kept_.push_back(std::move(text));
  } else if (skip_ > 0) {
    --skip_;
  } else {
    converter_.LogMessage(text);
  }
  ++count_;
}

void MonthProblems::WriteDeferred() {
  // A month whose kept lines cannot all be written is finished alone
  // (ParallelRun), and writes the line again.
  const CutLine cut = deferred_ ? CutLine::TakenBack : CutLine::Stays;
  for (; written_ < kept_.size(); ++written_) converter_.LogMessage(kept_[written_], cut);
}
