#include "conversion/fields.h"

#include <algorithm>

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
  // Every field but the last takes two characters or more: itself and a
  // separator, or its two quotes.
  const std::size_t most = text_.size() / 2 + 1;
  if (fields_.size() < most) fields_.resize(most);
  Field* field = fields_.data();
  // A NUL ends the line: the first one in it, or else the string's own
  // terminator at text[size]. It is neither a separator (1 to 32) nor part
  // of a field (above 32), so it stops every scan below.
  char* const text = text_.data();
  std::size_t i = 0;
  while (true) {
    while (IsSeparator(text[i])) ++i;
    if (text[i] == '\0') break;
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
      *field++ = {start, out - start};
    } else {
      while (IsFieldCharacter(text[i])) ++i;
      *field++ = {start, i - start};
    }
  }
  count_ = static_cast<std::size_t>(field - fields_.data());
}

void FieldList::OutOfBounds(std::size_t index) {
  throw ConversionError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& FieldList::at(std::size_t index) const {
  const std::string_view field = view(index);
  // Sized once per line, so that a reference handed out stays valid until
  // the next Split.
  if (items_.size() < count_) items_.resize(count_);
  items_[index].assign(field);
  return items_[index];
}
