#include "conversion/csv_line.h"

#include <algorithm>
#include <string_view>

namespace {

// Characters 1 to 32, which FieldList takes as separators.
bool IsBlank(char c) { return static_cast<unsigned char>(c - 1) < 32; }

// Appends field to out as FieldList::Split reads it back.
void AppendField(std::string& out, std::string_view field) {
  if (!out.empty()) out.push_back(' ');
  bool plain = !field.empty() && field.front() != '"';
  for (char c : field) plain = plain && !IsBlank(c);
  if (plain) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

void CsvLineToText(std::string& line, std::string& buffer) {
  // A NUL ends the line, as it does for FieldList.
  const std::string_view text(line.data(), std::min(line.find('\0'), line.size()));
  std::string& out = buffer;
  out.clear();
  std::string quoted;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;  // a blank line, or after a final comma
    if (text[i] == '"') {
      quoted.clear();
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            quoted.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        quoted.push_back(text[i++]);
      }
      while (i < text.size() && text[i] != ',') ++i;
      AppendField(out, quoted);
    } else {
      const std::size_t start = i;
      while (i < text.size() && text[i] != ',') ++i;
      std::size_t end = i;
      while (end > start && IsBlank(text[end - 1])) --end;
      AppendField(out, text.substr(start, end - start));
    }
    if (i == text.size()) break;
    ++i;  // the comma
  }
  line.swap(out);
}
