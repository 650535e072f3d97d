// The floor under a conversion: the file system work that the converter
// cannot avoid, and nothing else. For every main log of a folder it reads the
// main log and its companions once, in the converter's chunk size, and for
// every data line of the main log it writes one line to the month's monthly
// log and, when the vantage companion exists, one to its extra log. Per line
// (the default) each line is written as the window's writers do: open for
// appending, take the write lock, one write, close. With --buffered, as the
// command line writes a month whole: into a partial file beside the target
// through a buffer of the converter's size, closed and renamed over the
// target at the month's end. The lines are filler of the converter's mean
// line lengths, so that as many bytes go out; no value is parsed or
// formatted, and one thread does it all.
//
//   io_floor [--buffered] --out DIR --log-line-bytes MEAN --extra-line-bytes MEAN DATA_DIR
//
// MEAN counts the CR LF; run.sh measures both from the converter's output.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kChunk = 64 * 1024;  // the converter's LineReader chunk

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "io_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// Sequential line reader over a file descriptor: reads kChunk at a time and
// finds line ends, as the converter's reader does, without copying lines.
class Lines {
 public:
  explicit Lines(const std::string& path) : buffer_(kChunk) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail("cannot open " + path);
  }
  ~Lines() { ::close(fd_); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // Skips one line; false when nothing was left.
  bool Skip() {
    bool any = false;
    for (;;) {
      if (pos_ == size_ && !Fill()) return any;
      any = true;
      const void* end = std::memchr(buffer_.data() + pos_, '\n', size_ - pos_);
      if (end != nullptr) {
        pos_ = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.data()) + 1;
        return true;
      }
      pos_ = size_;
    }
  }

 private:
  bool Fill() {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail("read error");
      size_ = static_cast<std::size_t>(got);
      pos_ = 0;
      return got > 0;
    }
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, size_ = 0;
};

// Lines of a mean length: whole lengths around the mean, so that n lines
// hold n times the mean in bytes, give or take one.
class Filler {
 public:
  explicit Filler(double mean) : mean_(mean) {}
  std::size_t NextLength() {
    owed_ += mean_;
    const auto length = static_cast<std::size_t>(owed_);
    owed_ -= static_cast<double>(length);
    return length < 2 ? 2 : length;
  }

 private:
  double mean_;
  double owed_ = 0;
};

// Open for appending (creating), write lock, one write, close: the
// converter's OutputFile life for one line.
void AppendLine(const std::string& path, const char* bytes, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot open " + path);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) != 0) Fail("cannot lock " + path);
  if (::write(fd, bytes, size) != static_cast<ssize_t>(size)) Fail("write error on " + path);
  if (::close(fd) != 0) Fail("close error on " + path);
}

// A month's output file written whole: a partial file beside the target,
// written through a buffer, closed and renamed over the target.
class WholeFile {
 public:
  static constexpr std::size_t kBuffer = 64 * 1024;  // the converter's MonthFile buffer

  explicit WholeFile(const std::string& path) : path_(path), partial_(path + ".part") {
    fd_ = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail("cannot open " + partial_);
    buffer_.reserve(kBuffer);
  }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile() {
    Flush();
    if (::close(fd_) != 0) Fail("close error on " + partial_);
    if (::rename(partial_.c_str(), path_.c_str()) != 0) Fail("cannot rename " + partial_);
  }

  void Append(const char* bytes, std::size_t size) {
    buffer_.append(bytes, size);
    if (buffer_.size() >= kBuffer) Flush();
  }

 private:
  void Flush() {
    if (!buffer_.empty() &&
        ::write(fd_, buffer_.data(), buffer_.size()) != static_cast<ssize_t>(buffer_.size())) {
      Fail("write error on " + partial_);
    }
    buffer_.clear();
  }

  std::string path_, partial_;
  int fd_;
  std::string buffer_;
};

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

struct Totals {
  long mainLines = 0;
  long logLines = 0;
  long extraLines = 0;
  long long bytes = 0;
};

void ConvertMonth(const std::string& folder, const std::string& name, const std::string& out,
                  bool buffered, Filler& logFill, Filler& extraFill, const std::string& filler,
                  Totals& t) {
  // The month-and-year prefix of "122023lg.txt" or "12023lg.txt".
  const std::string prefix = name.substr(0, name.size() == 12 ? 6 : 5);
  const std::string indoorPath = folder + "/" + prefix + "indoorlog.txt";
  const std::string vantagePath = folder + "/" + prefix + "vantagelog.txt";
  const bool indoorExists = FileExists(indoorPath);
  const bool vantageExists = FileExists(vantagePath);
  const std::string logPath = out + "/" + prefix + "log.txt";
  const std::string extraPath = out + "/ExtraLog" + prefix + ".txt";
  std::unique_ptr<WholeFile> logWhole, extraWhole;
  if (buffered) {
    logWhole = std::make_unique<WholeFile>(logPath);
    if (vantageExists) extraWhole = std::make_unique<WholeFile>(extraPath);
  } else {
    if (FileExists(logPath)) ::unlink(logPath.c_str());
    if (vantageExists && FileExists(extraPath)) ::unlink(extraPath.c_str());
  }
  const auto write = [&](const std::unique_ptr<WholeFile>& whole, const std::string& path,
                         std::size_t length) {
    const char* const bytes = filler.data() + filler.size() - length;
    if (whole) {
      whole->Append(bytes, length);
    } else {
      AppendLine(path, bytes, length);
    }
  };

  Lines main(folder + "/" + name);
  main.Skip();  // header
  std::unique_ptr<Lines> indoor, vantage;
  if (indoorExists) indoor = std::make_unique<Lines>(indoorPath);
  if (vantageExists) vantage = std::make_unique<Lines>(vantagePath);
  if (indoor) indoor->Skip();
  if (vantage) vantage->Skip();
  while (main.Skip()) {
    ++t.mainLines;
    if (indoor) indoor->Skip();
    if (vantage) vantage->Skip();
    const std::size_t logLength = logFill.NextLength();
    write(logWhole, logPath, logLength);
    ++t.logLines;
    t.bytes += static_cast<long long>(logLength);
    if (vantage) {
      const std::size_t extraLength = extraFill.NextLength();
      write(extraWhole, extraPath, extraLength);
      ++t.extraLines;
      t.bytes += static_cast<long long>(extraLength);
    }
  }
}

[[noreturn]] void Usage() {
  std::fputs(
      "usage: io_floor [--buffered] --out DIR --log-line-bytes MEAN --extra-line-bytes MEAN "
      "DATA_DIR\n",
      stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, data;
  double logMean = 0, extraMean = 0;
  bool buffered = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--buffered") {
      buffered = true;
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--log-line-bytes" && i + 1 < argc) {
      logMean = std::atof(argv[++i]);
    } else if (arg == "--extra-line-bytes" && i + 1 < argc) {
      extraMean = std::atof(argv[++i]);
    } else if (data.empty() && arg[0] != '-') {
      data = arg;
    } else {
      Usage();
    }
  }
  if (out.empty() || data.empty() || logMean < 2 || extraMean < 2) Usage();

  // Filler text: blanks ending in CR LF, longer than any line.
  std::string filler(4096, ' ');
  filler[filler.size() - 2] = '\r';
  filler[filler.size() - 1] = '\n';
  if (logMean > 4000 || extraMean > 4000) Usage();

  // Every "*lg.txt" of the folder, in listing order, as --all takes them.
  DIR* dir = ::opendir(data.c_str());
  if (dir == nullptr) Fail("cannot list " + data);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (EndsWith(name, "lg.txt")) names.push_back(name);
  }
  ::closedir(dir);

  Filler logFill(logMean), extraFill(extraMean);
  Totals t;
  for (const std::string& name : names) {
    ConvertMonth(data, name, out, buffered, logFill, extraFill, filler, t);
  }
  std::printf("%ld main lines, %ld monthly-log lines, %ld extra-log lines, %lld bytes written\n",
              t.mainLines, t.logLines, t.extraLines, t.bytes);
  return 0;
}
