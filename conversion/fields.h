// Splitting a source line into fields; numbers.h reads numbers from them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Returns AStr with every "." replaced by systemSeparator.
std::string ReplaceDecimalPoints(std::string_view AStr, std::string_view systemSeparator);
// The same in place: text becomes ReplaceDecimalPoints(text, systemSeparator),
// without a new string when systemSeparator is one byte.
void ReplaceDecimalPointsInPlace(std::string& text, std::string_view systemSeparator);

// The fields of one line. Reused from line to line so that splitting does not
// allocate once its buffers have grown; fields are not copied out of the
// line unless at() asks for one.
class FieldList {
 public:
  // Splits line into fields: runs of characters 1 to 32 separate fields; a
  // field that begins with a double quote runs to the next undoubled quote
  // (or the end of the line), may hold blanks and loses its quotes, a doubled
  // quote inside standing for one; a NUL character ends the line.
  void Split(std::string_view line);
  // The same, taking line's text rather than a copy of it; line is left
  // with text of no meaning, ready to be read into again.
  void SplitTaking(std::string& line);

  std::size_t size() const { return count_; }
  // The field at index; throws ConversionError "List index out of bounds (i)"
  // when the line has no such field.
  const std::string& at(std::size_t index) const;
  // The same as a view, valid until the next Split.
  std::string_view view(std::size_t index) const {
    if (index >= count_) OutOfBounds(index);
    return {text_.data() + fields_[index].start, fields_[index].length};
  }

 private:
  [[noreturn]] static void OutOfBounds(std::size_t index);
  // Splits text_.
  void SplitText();

  struct Field {
    std::size_t start, length;  // in text_
  };

  // The line, with quoted fields unquoted in place: every field is a piece
  // of it.
  std::string text_;
  // The first count_ are the line's; the vector only grows, to as many as
  // a line of its length can hold.
  std::vector<Field> fields_;
  std::size_t count_ = 0;
  mutable std::vector<std::string> items_;  // at()'s copies
};
