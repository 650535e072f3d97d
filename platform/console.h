// The console the program runs in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether standard error is an interactive terminal or console, on which the
// program may rewrite its progress line in place ("\r", the text, then the
// escape "\x1b[K" that clears the rest of the line).
bool StderrIsTerminal();

// For its lifetime, what the program writes to std::cout and std::cerr
// reaches a Windows console as the characters it is, whatever the console's
// code page, and the escape that clears the rest of a line works there even
// where the console takes no escapes: both streams then go through the
// console's wide-character interface (see ConsoleText). Output to a file or
// a pipe stays the unchanged UTF-8 bytes. Elsewhere terminals take UTF-8 and
// the escape already, and the object does nothing.
class ConsoleSession {
 public:
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

 private:
  struct Redirection;
  std::vector<std::unique_ptr<Redirection>> redirections_;
};

// Cuts UTF-8 output meant for a terminal into what a console without escapes
// carries out piece by piece: runs of text, each made of whole characters,
// the return to the start of the line ("\r") and the escape "\x1b[K" (clear
// from the cursor to the end of the line). Any other escape stays in the
// text. The bytes of a character or of the escape that a write splits wait
// for the next one.
class ConsoleText {
 public:
  enum class Kind { kText, kReturn, kEraseLine };
  struct Piece {
    Kind kind = Kind::kText;
    std::string text;  // for kText
    friend bool operator==(const Piece&, const Piece&) = default;
  };
  // The pieces that bytes complete, in order.
  std::vector<Piece> Take(std::string_view bytes);
  // The bytes still waiting, given up as text (at the end of the output).
  std::string Rest();

 private:
  std::string pending_;
};

// The program's arguments as UTF-8, the program's name first. On Windows
// they are taken from the UTF-16 command line, because argv is in the ANSI
// code page there and loses every character outside it; elsewhere they are
// argv as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
