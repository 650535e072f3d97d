/*
 * Merges a month's converted lines into an existing log by minute. ReadExisting reads the existing
 * log once through a Window and keeps each line's minute, length, offset and hash, then indexes
 * the first line of each minute. AddConverted counts a converted line whose minute the log already
 * holds and otherwise keeps its text in blocks. Merge then interleaves both stably into order_,
 * and Line reads existing text back. pass_ records which pass the Window serves and reopens the
 * file from its start when the pass changes. The calls go ReadExisting, AddConverted, Merge, then
 * Line or KeptAsItWas, then ForgetText.
 */
#include "conversion/month_merge.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "conversion/existing_line.h"

namespace {

// One slot per minute of a 31-day month (44640), so every minute index of firstOfMinute_ must lie
// below it.
constexpr std::size_t kMinutesOfMonth = 31 * 24 * 60;
constexpr std::uint32_t kNoLine = static_cast<std::uint32_t>(-1);

// The indexes of lines in the order of their minutes, stable.
template <typename Lines>
std::vector<std::size_t> ByMinute(const Lines& lines, bool inOrder) {
  std::vector<std::size_t> indexes(lines.size());
  std::iota(indexes.begin(), indexes.end(), std::size_t{0});
  // Sorting is skipped when the lines came in order; being stable, it keeps lines of the same
  // minute in the order taken.
  if (!inOrder)
    std::ranges::stable_sort(indexes, {}, [&](std::size_t i) { return lines[i].minute; });
  return indexes;
}

// A 64-bit hash of a line's bytes, eight at a time, as strong on 32-bit
// machines as on 64-bit ones (which std::hash is not). Each step is a
// bijection of the hash so far for a given word, so lines that differ in
// one word only never share a hash.
std::uint64_t LineHash(std::string_view line) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  // Seeding with the length keeps "ab" apart from "ab" followed by a zero byte, whose padded last
  // words are equal.
  std::uint64_t hash = line.size() * kMultiplier;
  const auto mix = [&hash](std::uint64_t word) {
    // The xor, the multiplication by an odd constant and the xor-shift are each invertible, which
    // is what makes a one-word difference always change the hash.
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  };
  // Whole words with a copy of fixed size, which compiles to one load; the
  // last few bytes, if any, padded with zeros.
  std::size_t at = 0;
  // at never passes size, so the subtraction cannot wrap. A 13-byte line gives one whole word,
  // then five bytes padded.
  for (; line.size() - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + at, 8);
    mix(word);
  }
  if (at < line.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, line.size() - at);
    mix(word);
  }
  return hash;
}

}  // namespace

MonthMerge::MonthMerge(std::string path, std::size_t fields, LogSeparators separators, int year,
                       int month)
    : path_(std::move(path)),
      fields_(fields),
      separators_(std::move(separators)),
      year_(year),
      month_(month) {}

std::optional<MonthMerge::Unreadable> MonthMerge::ReadExisting(platform::FileSystem& files) {
  existed_ = files.FileExists(path_);
  if (!existed_) return std::nullopt;
  files_ = &files;
  existingText_.Open(files, path_);
  pass_ = Pass::Read;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t offset = 0;
  if (const auto first = existingText_.LineAt(0)) {
    byteOrderMark_ = first->line.starts_with(kByteOrderMark);
    // The first line is read from past the mark, so the mark is not part of its text or its
    // offset.
    if (byteOrderMark_) offset = kByteOrderMark.size();
  }
  std::int32_t number = 0;
  // An empty line stays after the line before it: it takes that line's
  // minute (the first minute at the start).
  std::int32_t minute = 0;
  ExistingLineReader reader(separators_, fields_, year_, month_);
  while (const auto found = existingText_.LineAt(offset)) {
    const std::string_view line = found->line;
    ++number;
    // An ending of 1 or 0 clears this, including a last line without a line end, so such a log is
    // never unchanged.
    crLfOnly_ = crLfOnly_ && found->ending == 2;
    if (!line.empty()) {
      std::optional<std::int32_t> read = reader.Minute(line);
      if (!read) {
        // The one-pass check is a shortcut: the full reader decides, and
        // gives the reason.
        ReadLogLine full = ReadExistingLogLine(line, separators_, fields_, year_, month_);
        if (!full.minute) {
          if (auto hint = SeparatorHint(line, separators_, fields_, year_, month_)) {
            full.reason += "; " + *hint;
          }
          // The lines read so far stay recorded; the line number counts empty lines too.
          existingText_.Close();
          return Unreadable{number, std::move(full.reason)};
        }
        read = full.minute;
      }
      existingInOrder_ = existingInOrder_ && *read >= minute;
      minute = *read;
      ++existingKept_;
      if (onExisting_) onExisting_(line);
    }
    // Empty lines are kept with length 0 so that they keep their place in the merge, but they are
    // not counted as kept.
    existing_.push_back({minute, static_cast<std::uint32_t>(line.size()), offset});
    existingHashes_.push_back(LineHash(line));
    // A line "abc" ending in CR LF moves the offset on by 5.
    offset += line.size() + found->ending;
  }
  existingText_.Close();
  firstOfMinute_.assign(kMinutesOfMonth, kNoLine);
  for (std::size_t i = 0; i < existing_.size(); ++i) {
    std::uint32_t& first = firstOfMinute_[static_cast<std::size_t>(existing_[i].minute)];
    // Empty lines never claim a minute, so a converted line is not dropped for a minute that holds
    // only empty lines.
    if (existing_[i].length != 0 && first == kNoLine) first = static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

void MonthMerge::AddConverted(const Timestamp& timestamp, std::string_view text) {
  const std::int32_t minute = MinuteOfMonth(timestamp);
  // Every converted line gets a number, dropped ones included, so Origin gives the position in the
  // order taken.
  const std::size_t number = convertedTaken_++;
  // Without an existing log the index is empty and every converted line is kept.
  if (!firstOfMinute_.empty()) {
    const std::uint32_t first = firstOfMinute_[static_cast<std::size_t>(minute)];
    if (first != kNoLine) {
      ++alreadyPresent_;
      if (onShared_) {
        if (pass_ != Pass::Shared) {
          // The Read pass closed the file, so the shared minutes get a fresh pass from the start
          // of the file.
          existingText_.Open(*files_, path_);
          pass_ = Pass::Shared;
        }
        const StampedLine& line = existing_[first];
        onShared_(existingText_.Bytes(line.offset, line.length), text);
      }
      return;
    }
  }
  if (!converted_.empty() && minute < converted_.back().minute) convertedInOrder_ = false;
  if (convertedBlocks_.empty() ||
      convertedBlocks_.back().size() + text.size() > convertedBlocks_.back().capacity()) {
    // A block is reserved before any line goes in, so appends never reallocate and the offsets
    // stay valid. A line longer than a MiB gets a block of its own size.
    convertedBlocks_.emplace_back().reserve(std::max(kBlockBytes, text.size()));
  }
  std::string& block = convertedBlocks_.back();
  converted_.push_back({minute, static_cast<std::uint32_t>(text.size()), block.size()});
  taken_.push_back({number, convertedBlocks_.size() - 1});
  block.append(text);
}

void MonthMerge::Merge() {
  existingText_.Close();
  pass_ = Pass::None;
  const std::vector<std::size_t> existing = ByMinute(existing_, existingInOrder_);
  const std::vector<std::size_t> converted = ByMinute(converted_, convertedInOrder_);
  // The log is unchanged only if it existed, was all CR LF, was in order, has at least one line
  // and no converted line was kept.
  unchanged_ = existed_ && crLfOnly_ && existingInOrder_ && converted.empty() && !existing_.empty();

  order_.clear();
  order_.reserve(existing.size() + converted.size());
  auto e = existing.begin();
  auto c = converted.begin();
  while (e != existing.end() || c != converted.end()) {
    if (c == converted.end() ||
        (e != existing.end() && existing_[*e].minute <= converted_[*c].minute)) {
      // The index must stay below 2^31 to leave room for the flag.
      order_.push_back(static_cast<std::uint32_t>(*e++) | kExisting);
    } else {
      order_.push_back(static_cast<std::uint32_t>(*c++));
    }
  }
}

std::string_view MonthMerge::Line(std::size_t i) {
  const std::uint32_t placed = order_[i];
  const std::size_t slot = placed & ~kExisting;
  if ((placed & kExisting) == 0) {
    const StampedLine& line = converted_[slot];
    // taken_ shares the index of converted_ and gives the block that holds the text.
    return {convertedBlocks_[taken_[slot].block].data() + line.offset, line.length};
  }
  if (pass_ != Pass::Lines) {
    existingText_.Open(*files_, path_);
    pass_ = Pass::Lines;
  }
  const StampedLine& line = existing_[slot];
  return existingText_.Bytes(line.offset, line.length);
}

void MonthMerge::ForgetText() {
  existingText_.Close();
  // A fresh Window frees the chunk, and swapping with an empty vector releases the blocks' memory,
  // which clear would keep.
  existingText_ = Window();
  std::vector<std::string>().swap(convertedBlocks_);
}

bool MonthMerge::KeptAsItWas(std::size_t i, std::string_view text) const {
  const std::size_t slot = order_[i] & ~kExisting;
  // The lengths are compared first, so the hash is computed only for a line of the same length.
  return existing_[slot].length == text.size() && existingHashes_[slot] == LineHash(text);
}

void MonthMerge::Window::Open(platform::FileSystem& files, const std::string& path) {
  files_ = &files;
  path_ = path;
  file_ = files.OpenRead(path);
  bytes_.clear();
  start_ = 0;
  ended_ = whole_ = false;
  lf_ = cr_ = Search();
}

void MonthMerge::Window::Close() { file_.reset(); }

bool MonthMerge::Window::ReadMore(std::size_t offset) {
  if (ended_) return false;
  // After Close, file_ is null, so a read past the window fails here instead of dereferencing
  // null.
  if (!file_) throw platform::FileError(path_ + " could not be read again");
  if (!whole_ && offset > start_) {
    const std::size_t drop = std::min(offset - start_, bytes_.size());
    bytes_.DropFront(drop);
    // Bytes before offset are dropped, but never more than the window holds; a window read whole
    // keeps everything, so earlier offsets stay served.
    start_ += drop;
  }
  const std::size_t kept = bytes_.size();
  bytes_.Resize(kept + kChunkBytes);
  const std::size_t read = file_->Read(bytes_.data() + kept, kChunkBytes);
  bytes_.Resize(kept + read);
  // A read of 0 bytes marks the end, after which ReadMore returns false at once.
  ended_ = read == 0;
  return !ended_;
}

void MonthMerge::Window::Buffer::DropFront(std::size_t count) {
  // memmove, since the kept bytes overlap the dropped ones.
  std::memmove(data_.get(), data_.get() + count, size_ - count);
  size_ -= count;
}

void MonthMerge::Window::Buffer::Resize(std::size_t size) {
  if (size > room_) {
    // Room at least doubles, so repeated chunk reads cost amortised linear copying.
    const std::size_t room = std::max(size, 2 * room_);
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(room);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    room_ = room;
  }
  size_ = size;
}

void MonthMerge::Window::ReadWhole() {
  Open(*files_, path_);
  whole_ = true;
  // whole_ stops ReadMore from dropping anything, so every offset stays in the window.
  while (ReadMore(0)) {
  }
}

std::size_t MonthMerge::Window::Next(Search& search, char c, std::size_t offset) {
  const std::size_t end = start_ + bytes_.size();
  if (search.valid && search.from <= offset &&
      (search.at != std::string::npos ? search.at >= offset : search.to == end)) {
    return search.at;
  }
  // Where no c was found before, it is not looked for again.
  std::size_t from = offset;
  if (search.valid && search.at == std::string::npos && search.from <= offset &&
      search.to > offset) {
    // When nothing was found, the search resumes where it stopped, so each byte is scanned once.
    from = search.to;
  }
  const void* found = std::memchr(bytes_.data() + (from - start_), c, end - from);
  search = {offset,
            found
                ? start_ + static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data())
                : std::string::npos,
            end, true};
  return search.at;
}

std::optional<MonthMerge::Window::Found> MonthMerge::Window::LineAt(std::size_t offset) {
  if (offset < start_) ReadWhole();
  for (;;) {
    const std::size_t end = start_ + bytes_.size();
    if (offset < end) {
      // The line ends at the first CR or LF, whichever comes first.
      const std::size_t at = std::min(Next(lf_, '\n', offset), Next(cr_, '\r', offset));
      const char* const base = bytes_.data() - start_;
      // A CR in the window's last byte could be the start of a CR LF split across chunks, so more
      // is read unless the file has ended.
      if (at != std::string::npos && (at + 1 < end || base[at] == '\n' || ended_)) {
        const std::size_t ending = base[at] == '\r' && at + 1 < end && base[at + 1] == '\n' ? 2 : 1;
        return Found{{base + offset, at - offset}, ending};
      }
      // A last line without a line end is returned with ending 0.
      if (ended_) return Found{{base + offset, end - offset}, 0};
    } else if (ended_) {
      return std::nullopt;
    }
    // The result is not needed here: ended_ is checked on the next turn.
    ReadMore(offset);
  }
}

std::string_view MonthMerge::Window::Bytes(std::size_t offset, std::size_t length) {
  if (offset < start_) ReadWhole();
  while (start_ + bytes_.size() < offset + length) {
    // Offsets and lengths come from the first read, so a range past the file's end means it got
    // shorter.
    if (!ReadMore(offset)) throw platform::FileError(path_ + " became shorter while it was read");
  }
  return {bytes_.data() + (offset - start_), length};
}
