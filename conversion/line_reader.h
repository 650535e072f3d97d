// Buffered sequential reader of a source file's lines, decoding UTF-8 or,
// after a byte-order mark, UTF-16 into UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text_encoding.h"

class LineReader {
 public:
  // Longest line kept; the rest of a longer line is skipped and ReadLine
  // fails, so memory stays bounded whatever the input.
  static constexpr std::size_t kMaxLineLength = 1 << 20;

  explicit LineReader(std::unique_ptr<platform::InputFile> file);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next line without its ending (CR LF, LF or a lone CR) into
  // line; an empty line when nothing is left. Throws platform::FileError when
  // reading fails, and again at every later call: after a failed read no
  // line can be trusted to be the one that follows. Throws ConversionError
  // for a line longer than kMaxLineLength (after skipping it).
  void ReadLine(std::string& line);

  // Reads the next line as ReadLine does and returns it, followed by a NUL:
  // in the reader's buffer when the line and the character after its ending
  // are there already (the NUL then takes the place of the ending), else in
  // spare, read by ReadLine. Valid until the next read.
  std::string_view ReadLineView(std::string& spare);

  // The decoded characters not yet handed out that the buffer holds (none
  // read for it), followed by a NUL. Valid until the next read.
  std::string_view Unread() const { return {text_.data() + pos_, text_.size() - pos_}; }
  // Hands out the line of the first length characters of Unread(), which
  // are followed there by a CR or LF and one more character: passes them
  // and the line's ending (CR LF, LF or a lone CR), as ReadLine would.
  void SkipLine(std::size_t length) {
    const std::size_t stop = pos_ + length;
    pos_ = stop + 1;
    if (text_[stop] == '\r' && text_[pos_] == '\n') ++pos_;
  }

  // Bytes read from the file so far, byte-order mark included; runs ahead of
  // the lines handed out by up to one buffer.
  std::uint64_t BytesRead() const { return bytesRead_; }

  // Whether no unread character is left. A read that fails here does not
  // count as the end; the next ReadLine reports it.
  bool AtEnd();

 private:
  // Makes at least one decoded character available; false at the end.
  bool Fill();
  // Reads up to one chunk into buffer, which lies in owner; after a failure
  // owner is cut back to its first keep bytes and the failure remembered.
  std::size_t ReadChunk(char* buffer, std::string& owner, std::size_t keep = 0);

  std::unique_ptr<platform::InputFile> file_;
  platform::SourceEncoding encoding_ = platform::SourceEncoding::kUtf8;
  bool started_ = false;
  bool exhausted_ = false;
  std::string raw_;   // bytes read but not yet decoded (UTF-16 leftovers)
  std::string text_;  // decoded UTF-8 not yet consumed, from pos_
  std::size_t pos_ = 0;
  std::optional<std::string> readFailure_;
  std::uint64_t bytesRead_ = 0;  // the message of a failed read
};
