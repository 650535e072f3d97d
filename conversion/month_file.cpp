#include "conversion/month_file.h"

#include <exception>
#include <utility>

namespace {

// Large enough that the system calls cost little against forming the
// lines, small enough that several months in flight stay small.
constexpr std::size_t kBufferBytes = 256 * 1024;

}  // namespace

MonthFile::MonthFile(platform::FileSystem& files, std::string target)
    : files_(files), target_(std::move(target)), partial_(PartialPath(target_)) {}

MonthFile::~MonthFile() {
  if (!done_) Abandon();
}

std::string MonthFile::PartialPath(const std::string& target) { return target + ".part"; }

void MonthFile::AppendLine(std::string_view bytes) {
  ++lines_;
  if (failure_) return;
  if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
  buffer_.append(bytes);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferBytes) Flush();
}

void MonthFile::Flush() {
  if (failure_ || buffer_.empty()) return;
  try {
    if (!file_) {
      file_ = files_.OpenNew(partial_);
      opened_ = true;
    }
    file_->Write(buffer_);
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
  buffer_.clear();
}

void MonthFile::Close() {
  Flush();
  std::string().swap(buffer_);
  if (!file_) return;
  try {
    file_->Close();
  } catch (const std::exception& error) {
    if (!failure_) failure_ = error.what();
  }
  file_.reset();
}

std::optional<std::string> MonthFile::Commit() {
  Close();
  done_ = true;
  if (!failure_ && lines_ == 0) {
    if (files_.FileExists(target_)) files_.RemoveFile(target_);
    return std::nullopt;
  }
  if (!failure_) {
    try {
      files_.ReplaceFile(partial_, target_);
      return std::nullopt;
    } catch (const std::exception& error) {
      failure_ = error.what();
    }
  }
  Abandon();
  return failure_;
}

void MonthFile::Abandon() {
  done_ = true;
  file_.reset();
  std::string().swap(buffer_);
  if (opened_) files_.RemoveFile(partial_);
  opened_ = false;
}
