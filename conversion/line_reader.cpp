#include "conversion/line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/errors.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Index of the first CR or LF in text from pos, or text.size(). Looks at
// eight bytes at a time where the byte order allows.
std::size_t FindLineEnd(const std::string& text, std::size_t pos) {
  const char* p = text.data() + pos;
  const char* const end = text.data() + text.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    for (; end - p >= 8; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      // cr (lf) has a zero byte where word holds a CR (an LF); the lowest
      // byte flagged in (x - ones) & ~x & highs is the first zero byte of x.
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t found = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
      if (found != 0) {
        return static_cast<std::size_t>(p - text.data()) + std::countr_zero(found) / 8;
      }
    }
  }
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return static_cast<std::size_t>(p - text.data());
}

}  // namespace

LineReader::LineReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

std::size_t LineReader::ReadChunk(char* buffer, std::string& owner, std::size_t keep) {
  try {
    const std::size_t got = file_->Read(buffer, kChunk);
    bytesRead_ += got;
    return got;
  } catch (const platform::FileError& error) {
    // A failed read fails every later one too, so that no later line of this
    // file is paired with the wrong main-log line.
    owner.resize(keep);
    readFailure_ = error.what();
    throw;
  }
}

bool LineReader::Fill() {
  while (pos_ >= text_.size()) {
    if (exhausted_) return false;
    if (readFailure_) throw platform::FileError(*readFailure_);
    pos_ = 0;
    if (started_ && encoding_ == platform::SourceEncoding::kUtf8) {
      // UTF-8 needs no decoding: read straight into the text, over the
      // chunk before (a full chunk is not filled with zeros first).
      text_.resize(kChunk);
      const std::size_t got = ReadChunk(text_.data(), text_);
      text_.resize(got);
      if (got == 0) exhausted_ = true;
      continue;
    }
    text_.clear();
    const std::size_t old = raw_.size();
    raw_.resize(old + kChunk);
    const std::size_t got = ReadChunk(raw_.data() + old, raw_, old);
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
    const std::size_t stop = FindLineEnd(text_, pos_);
    const std::size_t end = stop == text_.size() ? std::string::npos : stop;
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

std::string_view LineReader::ReadLineView(std::string& spare) {
  if (pos_ < text_.size()) {
    const std::size_t stop = FindLineEnd(text_, pos_);
    // A CR as the buffer's last character may be the first half of CR LF.
    if (stop + 1 < text_.size() && stop - pos_ <= kMaxLineLength) {
      const std::size_t start = pos_;
      pos_ = stop + 1;
      if (text_[stop] == '\r' && text_[pos_] == '\n') ++pos_;
      text_[stop] = '\0';
      return {text_.data() + start, stop - start};
    }
  }
  ReadLine(spare);
  return spare;
}
