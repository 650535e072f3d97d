#include "conversion/fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/errors.h"

void ReplaceDecimalPointsInPlace(std::string& text, std::string_view systemSeparator) {
  if (systemSeparator.size() == 1 && systemSeparator[0] == '.') return;
  if (systemSeparator.size() == 1) {
    std::replace(text.begin(), text.end(), '.', systemSeparator[0]);
  } else if (text.find('.') != std::string::npos) {
    text = ReplaceDecimalPoints(text, systemSeparator);
  }
}

std::string ReplaceDecimalPoints(std::string_view AStr, std::string_view systemSeparator) {
  std::string result;
  result.reserve(AStr.size());
  for (char c : AStr) {
    if (c == '.') {
      result.append(systemSeparator);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

namespace {

// Characters 1 to 32; 0 and everything above 32 give 255 and 32 or more.
bool IsSeparator(char c) { return static_cast<unsigned char>(c - 1) < 32; }

// Characters above 32, of which fields are made.
bool IsFieldCharacter(char c) { return static_cast<unsigned char>(c) > 32; }

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// Bit k set where byte k of word (byte 0 the lowest) is a field character.
std::uint64_t FieldBits(std::uint64_t word) {
  // (b | 128) - 33 borrows from no other byte, and has its high bit set when
  // the low seven bits of b make 33 or more; a b of 128 or more is a field
  // character anyway.
  const std::uint64_t flags = (((word | kHighs) - kOnes * 33) | word) & kHighs;
  // The multiplication gathers the flag of byte k, at bit 8k, into bit 56 + k.
  return ((flags >> 7) * 0x0102040810204080) >> 56;
}

}  // namespace

void FieldList::Split(std::string_view line) {
  text_.assign(line);
  SplitText();
}

void FieldList::SplitTaking(std::string& line) {
  text_.swap(line);
  SplitText();
}

void FieldList::SplitText() {
  fields_.clear();
  const std::size_t size = text_.size();
  // Blanks after the end, so that every eight bytes from a position below
  // size can be read at once; they separate nothing that follows.
  text_.append(7, ' ');
  const bool split = SplitPlain(size);
  text_.resize(size);
  if (split) return;
  fields_.clear();
  SplitGeneral();
}

// The field characters of 64 characters at a time as the bits of a mask: a
// field starts at a set bit after a clear one and ends at a clear bit after
// a set one. Without a loop per character, the splitter does not stumble at
// every field's end over a branch it cannot foresee.
bool FieldList::SplitPlain(std::size_t size) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const char* const text = text_.data();
  std::size_t open = 0;        // the first field whose end has not been found
  std::uint64_t previous = 0;  // 1 when the block ahead ended in a field
  for (std::size_t base = 0; base < size; base += 64) {
    const std::size_t count = std::min<std::size_t>(64, size - base);
    std::uint64_t mask = 0;
    std::uint64_t special = 0;  // high bits of the NUL and quote bytes, and more
    for (std::size_t k = 0; k < count; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + base + k, 8);
      if (count - k < 8) {
        // The blanks after the end, also where the line holds more.
        const std::uint64_t blanks = kOnes * ' ';
        const std::uint64_t keep = ~std::uint64_t{0} >> (8 * (8 - (count - k)));
        word = (word & keep) | (blanks & ~keep);
      }
      const std::uint64_t quotes = word ^ (kOnes * '"');
      // (x - ones) & ~x has the high bit set in a zero byte of x; above one,
      // other bytes may show it too, but never where x has none.
      special |= ((word - kOnes) & ~word) | ((quotes - kOnes) & ~quotes);
      mask |= FieldBits(word) << k;
    }
    if ((special & kHighs) != 0) return false;
    const std::uint64_t before = (mask << 1) | previous;
    // In the last block, an end can lie just past the line, at size.
    for (std::uint64_t starts = mask & ~before; starts != 0; starts &= starts - 1) {
      fields_.push_back({base + static_cast<std::size_t>(std::countr_zero(starts)), 0});
    }
    for (std::uint64_t ends = ~mask & before; ends != 0; ends &= ends - 1) {
      Field& field = fields_[open++];
      field.length = base + static_cast<std::size_t>(std::countr_zero(ends)) - field.start;
    }
    previous = mask >> 63;
  }
  if (open < fields_.size()) fields_.back().length = size - fields_.back().start;
  return true;
}

// Character by character, for lines with quotes or a NUL.
void FieldList::SplitGeneral() {
  // A NUL ends the line: the first one in it, or else the string's own
  // terminator at text[size]. It is neither a separator (1 to 32) nor part
  // of a field (above 32), so it stops every scan below.
  char* const text = text_.data();
  std::size_t i = 0;
  while (true) {
    while (IsSeparator(text[i])) ++i;
    if (text[i] == '\0') return;
    const std::size_t start = i;
    if (text[i] == '"') {
      // Unquoted in place: the text moves left over the opening quote and
      // over each doubled quote's first half, so it never overtakes i.
      std::size_t out = start;
      ++i;
      while (text[i] != '\0') {
        if (text[i] == '"') {
          if (text[i + 1] == '"') {
            text[out++] = '"';
            i += 2;
            continue;
          }
          ++i;  // the closing quote; what follows starts the next field
          break;
        }
        text[out++] = text[i++];
      }
      fields_.push_back({start, out - start});
    } else {
      while (IsFieldCharacter(text[i])) ++i;
      fields_.push_back({start, i - start});
    }
  }
}

void FieldList::OutOfBounds(std::size_t index) {
  throw ConversionError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& FieldList::at(std::size_t index) const {
  const std::string_view field = view(index);
  // Sized once per line, so that a reference handed out stays valid until
  // the next Split.
  if (items_.size() < fields_.size()) items_.resize(fields_.size());
  items_[index].assign(field);
  return items_[index];
}
