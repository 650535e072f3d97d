#include "conversion/line_reader.h"

#include "conversion/errors.h"

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

LineReader::LineReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

bool LineReader::Fill() {
  while (pos_ >= text_.size()) {
    if (exhausted_) return false;
    if (readFailure_) throw platform::FileError(*readFailure_);
    text_.clear();
    pos_ = 0;
    const std::size_t old = raw_.size();
    raw_.resize(old + kChunk);
    std::size_t got = 0;
    try {
      got = file_->Read(raw_.data() + old, kChunk);
    } catch (const platform::FileError& error) {
      raw_.resize(old);
      readFailure_ = error.what();
      throw;
    }
    raw_.resize(old + got);
    if (got == 0) exhausted_ = true;
    std::size_t start = 0;
    if (!started_) {
      // A byte-order mark needs up to three bytes; wait for them unless the
      // file is shorter.
      if (raw_.size() < 3 && !exhausted_) continue;
      started_ = true;
      encoding_ = platform::DetectByteOrderMark(raw_, start);
    }
    if (encoding_ == platform::SourceEncoding::kUtf8) {
      text_.assign(raw_, start, std::string::npos);
      raw_.clear();
      continue;
    }
    // UTF-16: decode whole code units, keeping an odd byte and a trailing
    // high surrogate for the next chunk.
    const bool bigEndian = encoding_ == platform::SourceEncoding::kUtf16BE;
    std::size_t units = (raw_.size() - start) / 2;
    std::u16string decoded(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) {
      const auto hi = static_cast<unsigned char>(raw_[start + 2 * i + (bigEndian ? 0 : 1)]);
      const auto lo = static_cast<unsigned char>(raw_[start + 2 * i + (bigEndian ? 1 : 0)]);
      decoded[i] = static_cast<char16_t>(hi << 8 | lo);
    }
    if (!exhausted_ && units > 0 && decoded[units - 1] >= 0xD800 && decoded[units - 1] <= 0xDBFF) {
      --units;
    }
    platform::AppendUtf16AsUtf8(decoded.data(), units, text_);
    raw_.erase(0, start + 2 * units);
    if (exhausted_) raw_.clear();  // a final odd byte is dropped
  }
  return true;
}

bool LineReader::AtEnd() {
  try {
    return !Fill();
  } catch (const platform::FileError&) {
    return false;
  }
}

void LineReader::ReadLine(std::string& line) {
  line.clear();
  bool tooLong = false;
  while (Fill()) {
    const std::size_t end = text_.find_first_of("\r\n", pos_);
    const std::size_t stop = end == std::string::npos ? text_.size() : end;
    if (!tooLong) {
      const std::size_t room = kMaxLineLength - line.size();
      if (stop - pos_ > room) {
        tooLong = true;
        line.clear();
      } else {
        line.append(text_, pos_, stop - pos_);
      }
    }
    pos_ = stop;
    if (end == std::string::npos) continue;
    const char ending = text_[pos_++];
    if (ending == '\r' && Fill() && text_[pos_] == '\n') ++pos_;
    break;
  }
  if (tooLong) {
    line.clear();
    throw ConversionError("Line longer than " + std::to_string(kMaxLineLength) + " characters");
  }
}
