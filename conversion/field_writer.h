// The field writer under the two line layouts of writers.cpp: fields written
// in order into one buffer, each followed by the list separator but the
// last, with room for every field at its longest; a field whose value is the
// one it had in the line before is copied from that line instead of formed
// again (LogLineMemo). Only the writers include it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/format.h"
#include "conversion/writers.h"

// The monthly log's lines, formed by turns into one of two buffers: each
// field whose value changes from line to line has a slot, which tells where
// in the buffer of the line before its text lies and from which value (its
// bits) it was formed.
struct LogLineMemo {
  static constexpr std::size_t kBytes = 2048;
  struct Slot {
    std::uint32_t key = 0;
    bool valid = false;
    std::uint8_t length = 0;
    std::uint16_t offset = 0;
  };
  std::array<Slot, 24> slots;
  std::array<std::array<char, kBytes>, 2> buffers{};
  std::size_t current = 0;  // the buffer of the line before

  // Turns to the other buffer for the next line; returns it.
  char* Next() {
    current ^= 1;
    return buffers[current].data();
  }
  const char* Before() const { return buffers[current ^ 1].data(); }
  void Forget() { slots = {}; }
};

// The bits of a field's value, by which the memo knows it again.
inline std::uint32_t Key(float value) { return std::bit_cast<std::uint32_t>(value); }
inline std::uint32_t Key(std::int32_t value) { return std::bit_cast<std::uint32_t>(value); }

// Writes fields in order, each followed by the list separator except the
// last, into a buffer with room for every field at its longest (on the stack
// for the usual separators).
class FieldWriter {
 public:
  // With memo, the fields with a key are kept in it for the next line.
  FieldWriter(const WriterContext& context, std::size_t fields, LogLineMemo* memo = nullptr)
      : sep_(context.settings.ListSep), format_(context.settings, context.locale) {
    const std::size_t field = std::max(format_.Room(), kMaxWholeLength) + sep_.size();
    const std::size_t room = TimestampTextRoom(sep_, context.locale) + sep_.size() + fields * field;
    static_assert(LogLineMemo::kBytes == sizeof stack_);
    if (room > sizeof stack_) {
      if (memo) memo->Forget();  // its buffers have no room either
      heap_.resize(room);
      begin_ = heap_.data();
    } else if (memo) {
      begin_ = memo->Next();
      before_ = memo->Before();
      slots_ = memo->slots.data();
    } else {
      begin_ = stack_;
    }
    p_ = begin_;
  }
  FieldWriter(const FieldWriter&) = delete;
  FieldWriter& operator=(const FieldWriter&) = delete;

  const QuantityFormat& format() const { return format_; }

  // write(p) writes the field at p and returns its end. Returns the field's
  // text, valid while the writer lives.
  template <typename Write>
  std::string_view Field(Write&& write) {
    char* const start = p_;
    char* const end = write(p_);
    p_ = Separator(end);
    return {start, static_cast<std::size_t>(end - start)};
  }
  // The same for a field formed from a value whose bits are key: with a
  // memo, copied from the line before when it had the same key there.
  template <typename Write>
  std::string_view Field(std::uint32_t key, Write&& write) {
    if (!slots_) return Field(write);
    LogLineMemo::Slot& slot = slots_[next_++];
    char* const start = p_;
    if (slot.valid && slot.key == key) {
      // Every field has room for more than 16 bytes, and so had the one of
      // the line before: copied in one move.
      std::memcpy(start, before_ + slot.offset, 16);
      p_ = Separator(start + slot.length);
    } else {
      const std::string_view text = Field(write);
      slot.key = key;
      slot.valid = text.size() <= 16;
      slot.length = static_cast<std::uint8_t>(text.size());
    }
    slot.offset = static_cast<std::uint16_t>(start - begin_);
    return {start, slot.length};
  }
  // write(p) writes a field's text where the next field would go, without
  // taking it into the line; returns the text, valid until the next field.
  template <typename Write>
  std::string_view Trial(Write&& write) {
    return {p_, static_cast<std::size_t>(write(p_) - p_)};
  }
  template <typename Write>
  void Last(Write&& write) {
    p_ = write(p_);
  }
  // A field's text once more, as a field or as the last one: the same value
  // in the same form reads the same, so it is copied, not formed again.
  void Again(std::string_view text) { p_ = Separator(std::copy(text.begin(), text.end(), p_)); }
  void LastAgain(std::string_view text) { p_ = std::copy(text.begin(), text.end(), p_); }
  void Timestamp(const ::Timestamp& t, const UserLocaleFormat& locale) {
    p_ = Separator(WriteTimestamp(p_, t, sep_, locale));
  }
  // Channels 1 to N of an extra sensor, each by write(p, value). Every zero
  // of a form reads the same, so the zeros after a zero (the channels the
  // converter never sets) are copies of its text.
  template <typename Channels, typename Write>
  void Fields(const Channels& values, Write&& write) {
    for (std::size_t i = 1; i <= Channels::size();) {
      const auto value = values[i++];
      const char* const start = p_;
      Field([&](char* p) { return write(p, value); });
      if (value != 0) continue;
      const std::size_t bytes = static_cast<std::size_t>(p_ - start);  // with its separator
      std::size_t copies = 0;
      for (; i <= Channels::size() && values[i] == 0; ++i) ++copies;
      // Doubling what is already written: each copy's source ends where its
      // destination begins.
      const char* const end = p_ + copies * bytes;
      while (p_ != end) {
        const std::size_t chunk =
            std::min(static_cast<std::size_t>(p_ - start), static_cast<std::size_t>(end - p_));
        std::memcpy(p_, start, chunk);
        p_ += chunk;
      }
    }
  }

  // What is written so far, and what was written since an earlier size.
  std::size_t size() const { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t SeparatorSize() const { return sep_.size(); }
  std::string_view Since(std::size_t size) const {
    return {begin_ + size, static_cast<std::size_t>(p_ - begin_) - size};
  }

  void AppendTo(std::string& out) const { out.append(begin_, p_); }

 private:
  char* Separator(char* p) const {
    if (sep_.size() == 1) {
      *p = sep_[0];
      return p + 1;
    }
    return std::copy(sep_.begin(), sep_.end(), p);
  }

  const std::string& sep_;
  QuantityFormat format_;
  LogLineMemo::Slot* slots_ = nullptr;  // with a memo
  const char* before_ = nullptr;        // the line before, with a memo
  std::size_t next_ = 0;
  char stack_[2048];
  std::string heap_;
  char* begin_;
  char* p_;
};

// Runs build(writer) and appends what it wrote to out, also when a field
// failed: the fields before it, each with its separator.
template <typename Build>
void WriteFields(std::string& out, FieldWriter& w, Build&& build) {
  try {
    build(w);
  } catch (...) {
    w.AppendTo(out);
    throw;
  }
  w.AppendTo(out);
}
