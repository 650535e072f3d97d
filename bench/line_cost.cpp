// The converter's own cost per line, without the cost of the output files:
// converts every main log of a folder (as --all does) with the sources read
// from disk and the output lines appended to memory, and prints the user
// CPU time per main line. Reading the sources, splitting, reading numbers,
// converting and forming the two output lines are all in it; opening,
// locking and closing an output file per line is not.
//
//   line_cost [--repeat N] [--source us|metric] [--decimal-sep C]
//             [--list-sep C] [--checksum] DATA_DIR
//
// Each repetition converts the whole folder once; the median and the least
// user time of the repetitions are printed. An append only counts its bytes,
// so that the measure holds no copying; with --checksum the output is kept
// and a checksum of it printed, so that two builds can be seen to form the
// same bytes (the time then includes the copying).
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "conversion/progress_sink.h"
#include "platform/files.h"

namespace {

constexpr const char* kOutputFolder = "/line-cost-output/";

bool IsOutput(const std::string& path) { return path.starts_with(kOutputFolder); }

// Reads through the real file system; everything under kOutputFolder lives
// in memory, where an append counts its bytes and, when keep, copies them
// into the file's string.
class MemoryOutputFileSystem final : public platform::FileSystem {
 public:
  explicit MemoryOutputFileSystem(bool keep) : keep_(keep) {}

  bool FileExists(const std::string& path) override {
    return IsOutput(path) ? outputs_.count(path) != 0 : real_.FileExists(path);
  }
  bool FolderExists(const std::string& path) override {
    return path + "/" == kOutputFolder || real_.FolderExists(path);
  }
  bool RemoveFile(const std::string& path) override {
    return IsOutput(path) ? outputs_.erase(path) != 0 : real_.RemoveFile(path);
  }
  void CreateFolder(const std::string& path) override { real_.CreateFolder(path); }
  std::vector<std::string> ListFiles(const std::string& folder) override {
    return real_.ListFiles(folder);
  }
  std::unique_ptr<platform::InputFile> OpenRead(const std::string& path) override {
    return real_.OpenRead(path);
  }
  std::unique_ptr<platform::OutputFile> OpenAppend(const std::string& path) override {
    if (!IsOutput(path)) return real_.OpenAppend(path);
    return std::make_unique<Appender>(keep_ ? &outputs_[path] : nullptr, bytes_);
  }
  std::unique_ptr<platform::OutputFile> OpenNew(const std::string& path) override {
    if (!IsOutput(path)) return real_.OpenNew(path);
    outputs_[path].clear();
    return OpenAppend(path);
  }
  void ReplaceFile(const std::string& from, const std::string& to) override {
    if (!IsOutput(to)) return real_.ReplaceFile(from, to);
    outputs_[to] = std::move(outputs_[from]);
    outputs_.erase(from);
  }
  std::string FinalPath(const std::string& path) override {
    return IsOutput(path) ? path : real_.FinalPath(path);
  }
  std::optional<platform::FileUser> FindFileUser(const std::string& path) override {
    if (IsOutput(path)) return std::nullopt;
    return real_.FindFileUser(path);
  }

  // FNV-1a over every output file's name and bytes, in name order.
  std::uint64_t Checksum() const {
    std::uint64_t hash = 14695981039346656037u;
    auto add = [&](const std::string& bytes) {
      for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211u;
    };
    for (const auto& [path, bytes] : outputs_) {
      add(path);
      add(bytes);
    }
    return hash;
  }
  std::size_t OutputBytes() const { return bytes_; }
  void Clear() {
    outputs_.clear();
    bytes_ = 0;
  }

 private:
  class Appender final : public platform::OutputFile {
   public:
    Appender(std::string* kept, std::size_t& count) : kept_(kept), count_(count) {}
    void Write(std::string_view bytes) override {
      count_ += bytes.size();
      if (kept_) kept_->append(bytes);
    }
    void Close() override {}

   private:
    std::string* kept_;
    std::size_t& count_;
  };

  platform::FileSystem& real_ = platform::RealFileSystem();
  bool keep_;
  std::map<std::string, std::string> outputs_;
  std::size_t bytes_ = 0;
};

double UserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: line_cost [--repeat N] [--source us|metric] [--decimal-sep C] "
               "[--list-sep C] [--checksum] DATA_DIR\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  std::string source = "us", decimalSep = ".", listSep = ",", folder;
  bool checksum = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--repeat") {
      repeat = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--source") {
      source = value();
    } else if (arg == "--decimal-sep") {
      decimalSep = value();
    } else if (arg == "--list-sep") {
      listSep = value();
    } else if (arg == "--checksum") {
      checksum = true;
    } else if (folder.empty() && !arg.starts_with("--")) {
      folder = arg;
    } else {
      Usage();
    }
  }
  if (folder.empty()) Usage();

  MemoryOutputFileSystem files(checksum);
  std::vector<double> seconds;
  std::int64_t lines = 0;
  std::uint64_t sum = 0;
  std::size_t bytes = 0;
  for (int r = 0; r < repeat; ++r) {
    files.Clear();
    Converter converter(files);
    ConversionSettings& s = converter.settings;
    s.WDunits = source == "metric" ? SourceUnitSystem::Metric : SourceUnitSystem::US;
    s.AllFiles = true;
    s.WDfilename = folder + "/12023lg.txt";  // with AllFiles, only its folder counts
    s.ListSep = listSep;
    s.DecimalSep = decimalSep;
    converter.userLocale.decimalSeparator = decimalSep;
    s.ConvertedFolder = kOutputFolder;
    lines = 0;
    converter.afterFile = [&](const FileSummary& summary) { lines += summary.linesRead; };
    NullProgressSink sink;
    const double start = UserSeconds();
    try {
      converter.RunConversion(sink);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "line_cost: %s\n", error.what());
      return 1;
    }
    seconds.push_back(UserSeconds() - start);
    if (checksum) sum = files.Checksum();
    bytes = files.OutputBytes();
    if (converter.ProblemsLogged() != 0) {
      std::fprintf(stderr, "line_cost: the conversion logged %d problems\n",
                   converter.ProblemsLogged());
    }
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::printf("%lld main lines, %zu output bytes", static_cast<long long>(lines), bytes);
  if (checksum) std::printf(", checksum %016llx", static_cast<unsigned long long>(sum));
  std::printf("\n");
  std::printf("user time per run: median %.3f s, least %.3f s (%d runs)\n", median, seconds[0],
              repeat);
  std::printf("user time per main line: median %.3f us, least %.3f us\n",
              median / static_cast<double>(lines) * 1e6,
              seconds[0] / static_cast<double>(lines) * 1e6);
  return 0;
}
