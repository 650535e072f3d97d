/*
 * Feeds ConsoleText each case's writes in turn and checks the pieces it returns and the bytes it
 * still holds: text, carriage returns and the erase-line escape are split apart even when a write
 * cuts an escape or a UTF-8 character, and other escapes stay text.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Piece = platform::ConsoleText::Piece;
using Kind = platform::ConsoleText::Kind;
const Piece kErase{Kind::kEraseLine, {}};
const Piece kReturn{Kind::kReturn, {}};
Piece Text(std::string text) { return Piece{Kind::kText, std::move(text)}; }

// What a progress line and the messages around it become, fed to the
// console in the writes given.
TEST(ConsoleText, CutsTextReturnsAndTheEraseLineEscapeAtAnyWrite) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::vector<Piece> pieces;  // all writes together
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"plain text", {"CLI Lauf \xC3\x96\n"}, {Text("CLI Lauf \xC3\x96\n")}, ""},
      {"a line ended before the next", {"a\r\nb"}, {Text("a"), kReturn, Text("\nb")}, ""},
      {"a progress line",
       {"\rConverting 12023lg.txt: 100 lines\x1b[K", "\rConverting 12023lg.txt: 200 lines\x1b[K"},
       {kReturn, Text("Converting 12023lg.txt: 100 lines"), kErase, kReturn,
        Text("Converting 12023lg.txt: 200 lines"), kErase},
       ""},
      {"the escape cut by a write", {"a\x1b", "[", "Kb"}, {Text("a"), kErase, Text("b")}, ""},
      {"a character cut by a write",
       {"\xC3", "\x96 \xE2\x82", "\xAC \xF0\x9F\x98", "\x80"},
       {Text("\xC3\x96 "), Text("\xE2\x82\xAC "), Text("\xF0\x9F\x98\x80")},
       ""},
      {"other escapes are text",
       {"\x1b[2J\x1b[Kx\x1b"},
       {Text("\x1b[2J"), kErase, Text("x")},
       "\x1b"},
      {"an unfinished character at the end", {"ab\xE2\x82"}, {Text("ab")}, "\xE2\x82"},
      {"a stray continuation byte passes", {"a\x82", "b"}, {Text("a\x82"), Text("b")}, ""},
      {"nothing", {"", ""}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ConsoleText text;
    std::vector<Piece> pieces;
    for (const std::string& write : c.writes) {
      // Take returns only finished pieces and holds a cut escape: the writes "a\x1b", "[" and "Kb"
      // give Text a, then nothing, then the erase and Text b.
      for (Piece& piece : text.Take(write)) pieces.push_back(std::move(piece));
    }
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(text.Rest(), c.rest);
    // The second check expects Rest to hand out the held bytes once, leaving nothing for a second
    // call.
    EXPECT_EQ(text.Rest(), "");
  }
}

}  // namespace
