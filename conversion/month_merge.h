// Merging a month's converted lines into the monthly or extra log that was
// there before the run (--merge): the month in which a station changed
// programs holds the old program's lines for its first part and the new
// program's own lines for the rest. The existing log is read forward in
// chunks, once to read its lines and again where their text is needed; the
// converted lines of minutes it lacks are kept in one buffer. Memory is
// bounded by the month: a chunk, those converted lines, and for each line
// its minute, its place and a hash. The existing log is assumed not to
// change while its month is converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/log_read_back.h"
#include "conversion/merge_units_check.h"
#include "conversion/settings.h"
#include "platform/files.h"

// Where a line of a month's log comes from: an existing line kept as it
// stands, or a converted line, each by its index in the order taken.
struct LineOrigin {
  bool existing = false;
  std::size_t index = 0;
};

class MonthMerge {
 public:
  // The log at path, whose lines have fields fields, of the month year/month.
  MonthMerge(std::string path, std::size_t fields, LogSeparators separators, int year, int month);

  // A line of the existing log that cannot be read with the run's separators
  // and date format: its number, from 1, and why.
  struct Unreadable {
    std::int32_t line = 0;
    std::string reason;
  };
  // Reads the existing log, when there is one. Lines may end with CR LF, LF
  // or CR; an empty line is kept after the line before it. A UTF-8 byte
  // order mark at the start is read past and kept (byteOrderMark). Returns
  // the first line that cannot be read, its reason naming the separators
  // with which it would read (SeparatorHint). Throws platform::FileError
  // when the file cannot be read.
  [[nodiscard]] std::optional<Unreadable> ReadExisting(platform::FileSystem& files);

  // What each readable existing line is given to, as it is read. Set before
  // ReadExisting.
  using ExistingLineSink = std::function<void(std::string_view line)>;
  void OnExistingLine(ExistingLineSink sink) { onExisting_ = std::move(sink); }
  // What a converted line whose minute an existing line holds is given to:
  // the first existing line of that minute and the converted line. Set
  // before the first converted line; such a line is only counted.
  using SharedMinuteSink =
      std::function<void(std::string_view existing, std::string_view converted)>;
  void OnSharedMinute(SharedMinuteSink sink) { onShared_ = std::move(sink); }

  // Takes the next converted line: its text in the output encoding, without
  // line end. Needs ReadExisting first. Throws platform::FileError when the
  // existing log cannot be read again for OnSharedMinute.
  void AddConverted(const Timestamp& timestamp, std::string_view text);

  // Orders the lines by time stamp: every existing line, and every converted
  // line whose minute no existing line has; lines of the same minute stay in
  // the order taken, existing ones first. Merging the same lines again
  // changes nothing.
  void Merge();
  // After Merge: the number of lines, where line i comes from, and its text.
  std::size_t lines() const { return order_.size(); }
  LineOrigin Origin(std::size_t i) const {
    const std::uint32_t placed = order_[i];
    const std::size_t slot = placed & ~kExisting;
    return (placed & kExisting) != 0 ? LineOrigin{true, slot}
                                     : LineOrigin{false, taken_[slot].number};
  }
  // Valid until the next call; best called in order of i, which reads the
  // existing log once more. Throws platform::FileError when it cannot.
  std::string_view Line(std::size_t i);
  // After Merge: whether the merged log holds exactly the existing log's
  // bytes (its lines kept in their order, each ending in CR LF, none
  // added), so that it need not be written. Never for a log without lines,
  // which a month without lines removes.
  bool unchanged() const { return unchanged_; }
  // Once the merged log is written: frees the converted lines' text and the
  // chunk. Line is then not to be called.
  void ForgetText();
  // After Merge: whether text is existing line i of the merged log as it
  // was, by its length and a 64-bit hash of its bytes. A change of one
  // byte (a digit, a separator) always changes the hash; a line changed by
  // chance in several places into another of the same hash is the one case
  // taken as kept.
  bool KeptAsItWas(std::size_t i, std::string_view text) const;

  const std::string& path() const { return path_; }
  bool existed() const { return existed_; }
  // Whether the existing log starts with a UTF-8 byte order mark, which the
  // merged log then starts with too.
  bool byteOrderMark() const { return byteOrderMark_; }
  // After Merge: the existing lines kept, empty ones not counted, and the
  // converted lines left out because the log already had a line for their
  // minute.
  std::int32_t existingKept() const { return existingKept_; }
  std::int32_t alreadyPresent() const { return alreadyPresent_; }

 private:
  // A line: its minute and where its text lies in its file, or in its block
  // for a converted line.
  struct StampedLine {
    std::int32_t minute;
    std::uint32_t length;
    std::size_t offset;
  };
  // A line of the merged log: kExisting and the index of an existing line,
  // or the index of a converted line among those kept.
  static constexpr std::uint32_t kExisting = 0x80000000;

  // A file's bytes read forward through one chunk (or, once read out of
  // order, whole), the line in hand kept across chunks.
  class Window {
   public:
    // The line from offset on, and how many bytes end it (2 for CR LF, 1 for
    // CR or LF, 0 at the end of the file); nothing past the end.
    struct Found {
      std::string_view line;
      std::size_t ending;
    };
    std::optional<Found> LineAt(std::size_t offset);
    // The bytes [offset, offset + length).
    std::string_view Bytes(std::size_t offset, std::size_t length);
    // Reads the file at path from its start on. Throws platform::FileError.
    void Open(platform::FileSystem& files, const std::string& path);
    // Closes the file; what the window holds stays.
    void Close();

   private:
    // Reads a chunk more, keeping the window's bytes from offset on (all of
    // them when whole); false at the end of the file.
    bool ReadMore(std::size_t offset);
    // Serves the bytes from before the window: reads the whole file again.
    void ReadWhole();

    // The last search for a byte: from where, what it found (npos for
    // nothing) and up to where it looked.
    struct Search {
      std::size_t from = 0, at = 0, to = 0;
      bool valid = false;
    };
    // Where the first c at or past offset lies in the window, npos for
    // none; each byte is looked at once while the offsets go forward.
    std::size_t Next(Search& search, char c, std::size_t offset);

    // Bytes read, in a buffer whose room is not set to zeros before a read
    // fills it.
    class Buffer {
     public:
      const char* data() const { return data_.get(); }
      char* data() { return data_.get(); }
      std::size_t size() const { return size_; }
      void clear() { size_ = 0; }
      // Drops the first count bytes.
      void DropFront(std::size_t count);
      // Makes the size size; bytes added are unset.
      void Resize(std::size_t size);

     private:
      std::unique_ptr<char[]> data_;
      std::size_t size_ = 0, room_ = 0;
    };

    static constexpr std::size_t kChunkBytes = 64 * 1024;
    platform::FileSystem* files_ = nullptr;
    std::string path_;
    std::unique_ptr<platform::InputFile> file_;
    Buffer bytes_;
    std::size_t start_ = 0;  // the offset in the file of bytes_[0]
    bool ended_ = false, whole_ = false;
    Search lf_, cr_;
  };

  std::string path_;
  std::size_t fields_;
  LogSeparators separators_;
  int year_, month_;
  bool existed_ = false;
  bool byteOrderMark_ = false;
  platform::FileSystem* files_ = nullptr;
  Window existingText_;
  // The converted lines' text in blocks of about a MiB, each line whole in
  // one block, so that the text is never copied to grow.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::vector<std::string> convertedBlocks_;
  std::vector<StampedLine> existing_, converted_;
  // Of each converted line kept: its number in the order taken and its
  // block.
  struct Taken {
    std::size_t number;
    std::size_t block;
  };
  std::vector<Taken> taken_;
  // Whether the lines came in the order of their minutes, and whether every
  // existing line ended in CR LF.
  bool existingInOrder_ = true, convertedInOrder_ = true;
  bool crLfOnly_ = true;
  bool unchanged_ = false;
  std::vector<std::uint32_t> order_;
  // The hash of each existing line.
  std::vector<std::uint64_t> existingHashes_;
  // Which pass reads existingText_: lines are asked for in order within it.
  enum class Pass { None, Read, Shared, Lines } pass_ = Pass::None;
  // For each minute of the month, the first existing line that holds it.
  std::vector<std::uint32_t> firstOfMinute_;
  ExistingLineSink onExisting_;
  SharedMinuteSink onShared_;
  std::size_t convertedTaken_ = 0;
  std::int32_t existingKept_ = 0;
  std::int32_t alreadyPresent_ = 0;
};
