#include "conversion/month_file.h"

#include <cstring>
#include <exception>
#include <utility>

namespace {

// Large enough that the system calls cost little against forming the
// lines, small enough to stay in the processor's cache between them.
constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

MonthFile::MonthFile(platform::FileSystem& files, std::string target)
    : files_(files),
      target_(std::move(target)),
      final_(files_.FinalPath(target_)),
      partial_(PartialPath(final_)) {}

MonthFile::~MonthFile() {
  if (!done_) Abandon();
}

std::string MonthFile::PartialPath(const std::string& target) { return target + ".part"; }

void MonthFile::AppendLine(std::string_view bytes) {
  ++lines_;
  if (failure_) return;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  if (bytes.size() + 2 > kBufferBytes - used_) {
    Flush();
    if (bytes.size() + 2 > kBufferBytes) {
      // A line longer than the buffer goes out on its own.
      WriteOut(std::string(bytes) + "\r\n");
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
}

void MonthFile::KeepTarget(std::int32_t lines) {
  lines_ = lines;
  kept_ = true;
}

void MonthFile::Flush() {
  if (used_ != 0) WriteOut({buffer_.get(), used_});
  used_ = 0;
}

void MonthFile::WriteOut(std::string_view bytes) {
  if (failure_) return;
  try {
    if (!file_) {
      file_ = files_.OpenNew(partial_);
      opened_ = true;
    }
    file_->Write(bytes);
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
}

void MonthFile::Close() {
  Flush();
  buffer_.reset();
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
  if (kept_) {
    try {
      if (files_.FileExists(partial_)) files_.RemoveFile(partial_);
    } catch (const std::exception&) {
      // the target is as it should be: a partial file left over is no failure
    }
    return std::nullopt;
  }
  if (!failure_ && lines_ == 0) {
    if (files_.FileExists(target_)) files_.RemoveFile(target_);
    return std::nullopt;
  }
  if (!failure_) {
    try {
      if (Unchanged()) {
        Abandon();
      } else {
        files_.ReplaceFile(partial_, final_);
      }
      return std::nullopt;
    } catch (const std::exception& error) {
      failure_ = error.what();
    }
  }
  Abandon();
  return failure_;
}

bool MonthFile::Unchanged() {
  if (!files_.FileExists(final_)) return false;
  try {
    return platform::SameContents(files_, partial_, final_);
  } catch (const platform::FileError&) {
    return false;  // replaced as any other file
  }
}

void MonthFile::Abandon() {
  done_ = true;
  file_.reset();
  buffer_.reset();
  used_ = 0;
  if (opened_) files_.RemoveFile(partial_);
  opened_ = false;
}
