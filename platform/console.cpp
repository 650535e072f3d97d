#include "platform/console.h"

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/windows/wide_text.h"
#else
#include <unistd.h>
#endif

namespace platform {
namespace {

constexpr std::string_view kEraseLine = "\x1b[K";

// How many bytes at the end of text begin a UTF-8 character that they do not
// complete.
std::size_t UnfinishedCharacter(std::string_view text) {
  for (std::size_t k = 1; k <= 4 && k <= text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[text.size() - k]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > k ? k : 0;
  }
  return 0;
}

#ifdef _WIN32
// A stream's way to a console: UTF-8 in, UTF-16 out through WriteConsoleW,
// so that no code page stands between the program's text and the screen.
// The return to the line's start and the erase-line escape are carried out
// by the console's own functions, for the whole line also where it is wider
// than the console and wraps onto the rows below (where a plain "\r" would
// only go back to the start of the last row). The line's start is counted
// back from the cursor, so that it stays right when the console scrolls.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + kSize); }
  ~ConsoleBuffer() override {
    sync();
    Write(text_.Rest());
  }

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override {
    for (const ConsoleText::Piece& piece : text_.Take({pbase(), std::size_t(pptr() - pbase())})) {
      switch (piece.kind) {
        case ConsoleText::Kind::kText:
          Write(piece.text);
          break;
        case ConsoleText::Kind::kReturn:
          Return();
          break;
        case ConsoleText::Kind::kEraseLine:
          EraseLine();
          break;
      }
    }
    setp(buffer_, buffer_ + kSize);
    return 0;
  }

 private:
  void Write(std::string_view utf8) {
    std::wstring wide = Utf8ToWide(utf8);
    DWORD written = 0;
    for (std::size_t at = 0; at < wide.size(); at += written) {
      if (!WriteConsoleW(console_, wide.data() + at, DWORD(wide.size() - at), &written, nullptr) ||
          written == 0) {
        return;
      }
    }
    // One cell for each character since the line's start (the names and
    // messages written are not of the scripts whose characters take two).
    const std::size_t newline = wide.rfind(L'\n');
    if (newline != std::wstring::npos) {
      cells_ = widest_ = 0;
      wide.erase(0, newline + 1);
    }
    cells_ += static_cast<long>(wide.size());
    widest_ = std::max(widest_, cells_);
  }

  void Return() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_, &info) || info.dwSize.X <= 0) return;
    const long start = std::max(0L, Cell(info) - cells_);
    SetConsoleCursorPosition(console_, At(info, start));
    cells_ = 0;
  }

  // Blanks from the cursor to the end of the last row the line has reached;
  // the cursor stays.
  void EraseLine() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_, &info) || info.dwSize.X <= 0) return;
    const long from = Cell(info);
    const long farthest = from - cells_ + widest_;
    const long end = std::min((farthest / info.dwSize.X + 1) * info.dwSize.X,
                              long(info.dwSize.X) * info.dwSize.Y);
    const DWORD count = DWORD(std::max(0L, end - from));
    DWORD done = 0;
    FillConsoleOutputCharacterW(console_, L' ', count, info.dwCursorPosition, &done);
    FillConsoleOutputAttribute(console_, info.wAttributes, count, info.dwCursorPosition, &done);
    widest_ = cells_;
  }

  // The cursor's place, counted in cells from the buffer's first.
  static long Cell(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return long(info.dwCursorPosition.Y) * info.dwSize.X + info.dwCursorPosition.X;
  }
  static COORD At(const CONSOLE_SCREEN_BUFFER_INFO& info, long cell) {
    return COORD{SHORT(cell % info.dwSize.X), SHORT(cell / info.dwSize.X)};
  }

  static constexpr std::size_t kSize = 512;
  HANDLE console_;
  // Cells from the line's start to the cursor, and to the farthest cell the
  // line has reached.
  long cells_ = 0;
  long widest_ = 0;
  char buffer_[kSize];
  ConsoleText text_;
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}
#endif

}  // namespace

// One standard stream sent to the console for the session's lifetime.
struct ConsoleSession::Redirection {
  Redirection(std::ostream& s, std::unique_ptr<std::streambuf> b)
      : stream(s), buffer(std::move(b)), old(stream.rdbuf(buffer.get())) {}
  ~Redirection() {
    stream.flush();
    stream.rdbuf(old);
  }
  std::ostream& stream;
  std::unique_ptr<std::streambuf> buffer;
  std::streambuf* old;
};

bool StderrIsTerminal() {
#ifdef _WIN32
  // _isatty is also true for the NUL device; only a console has a mode.
  return IsConsole(GetStdHandle(STD_ERROR_HANDLE));
#else
  return isatty(2) != 0;
#endif
}

ConsoleSession::ConsoleSession() {
#ifdef _WIN32
  const std::pair<DWORD, std::ostream*> streams[] = {{STD_OUTPUT_HANDLE, &std::cout},
                                                     {STD_ERROR_HANDLE, &std::cerr}};
  for (const auto& [id, stream] : streams) {
    const HANDLE handle = GetStdHandle(id);
    if (!IsConsole(handle)) continue;
    stream->flush();
    redirections_.push_back(
        std::make_unique<Redirection>(*stream, std::make_unique<ConsoleBuffer>(handle)));
  }
#endif
}

ConsoleSession::~ConsoleSession() = default;

std::vector<ConsoleText::Piece> ConsoleText::Take(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<Piece> pieces;
  std::string text;
  auto endText = [&] {
    if (!text.empty()) pieces.push_back(Piece{Kind::kText, std::move(text)});
    text.clear();
  };
  std::size_t at = 0;
  for (; at < pending_.size(); ++at) {
    if (pending_[at] == '\r') {
      endText();
      pieces.push_back(Piece{Kind::kReturn, {}});
      continue;
    }
    if (pending_[at] == kEraseLine[0]) {
      const std::string_view rest = std::string_view(pending_).substr(at);
      if (rest.starts_with(kEraseLine)) {
        endText();
        pieces.push_back(Piece{Kind::kEraseLine, {}});
        at += kEraseLine.size() - 1;
        continue;
      }
      if (kEraseLine.starts_with(rest)) break;  // the next write may finish it
    }
    text += pending_[at];
  }
  if (at == pending_.size()) {
    const std::size_t unfinished = UnfinishedCharacter(text);
    text.resize(text.size() - unfinished);
    at -= unfinished;
  }
  endText();
  pending_.erase(0, at);
  return pieces;
}

std::string ConsoleText::Rest() { return std::exchange(pending_, {}); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
  }
#endif
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace platform
