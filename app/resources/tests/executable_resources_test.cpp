// The Windows resources that the built executables carry: one 32 x 32
// application icon, the version record and the manifest, read back the way
// Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/wide_text.h"

namespace {

const char* const kExecutables[] = {
#include "resource_executables.inc"
};

// An executable loaded as data, for reading its resources.
class ResourceModule {
 public:
  explicit ResourceModule(const std::string& path)
      : module_(LoadLibraryExW(platform::Utf8ToWide(path).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // The bytes of one resource; empty when it is missing.
  std::string Bytes(LPCWSTR type, LPCWSTR name) const {
    const HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    const void* data = loaded == nullptr ? nullptr : LockResource(loaded);
    if (data == nullptr) return {};
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
  }

  // Names of the resources of one type (numbers as "#n").
  std::vector<std::wstring> Names(LPCWSTR type) const {
    std::vector<std::wstring> names;
    EnumResourceNamesW(
        module_, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL {
          auto& out = *reinterpret_cast<std::vector<std::wstring>*>(list);
          out.push_back(IS_INTRESOURCE(name)
                            ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                            : std::wstring(name));
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
  }

 private:
  HMODULE module_;
};

// The version record of a file, as the file's properties show it.
class VersionRecord {
 public:
  explicit VersionRecord(const std::string& path) {
    const std::wstring wide = platform::Utf8ToWide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(wide.c_str(), 0, size, data_.data())) data_.clear();
  }

  bool present() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
  }

  // The language and code page pairs of \VarFileInfo\Translation.
  std::vector<std::pair<WORD, WORD>> Translations() const {
    UINT size = 0;
    const auto* pairs = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &size));
    std::vector<std::pair<WORD, WORD>> result;
    for (UINT i = 0; pairs != nullptr && i + 1 < size / sizeof(WORD); i += 2) {
      result.emplace_back(pairs[i], pairs[i + 1]);
    }
    return result;
  }

  // A string of the US English Unicode block, such as L"FileVersion".
  std::string String(const std::wstring& name) const {
    UINT size = 0;
    const auto* text =
        static_cast<const wchar_t*>(Query((L"\\StringFileInfo\\040904B0\\" + name).c_str(), &size));
    if (text == nullptr || size == 0) return {};
    return platform::WideToUtf8(std::wstring_view(text, size - 1));  // without the closing null
  }

 private:
  const void* Query(const wchar_t* block, UINT* size = nullptr) const {
    void* value = nullptr;
    UINT length = 0;
    if (data_.empty() || !VerQueryValueW(data_.data(), block, &value, &length)) return nullptr;
    if (size != nullptr) *size = length;
    return value;
  }

  std::vector<char> data_;
};

// The text of the XML element that contains marker, from its "<" to its
// ">"; empty when marker is missing.
std::string ElementAround(const std::string& xml, const std::string& marker) {
  const std::size_t at = xml.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t open = xml.rfind('<', at);
  const std::size_t close = xml.find('>', at);
  if (open == std::string::npos || close == std::string::npos) return {};
  return xml.substr(open, close - open + 1);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class ExecutableResources : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(GetFileAttributesW(platform::Utf8ToWide(GetParam()).c_str()), INVALID_FILE_ATTRIBUTES)
        << GetParam() << " has not been built";
  }
};

TEST_P(ExecutableResources, VersionRecordIsFile130ProductUsEnglish) {
  const VersionRecord record(GetParam());
  ASSERT_TRUE(record.present()) << "no version record in " << GetParam();
  const VS_FIXEDFILEINFO* fixed = record.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD holds two 16-bit parts: 1.3 and 0.0, 1.0 and 0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(3, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 0));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 0));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  const std::vector<std::pair<WORD, WORD>> usEnglishUnicode = {{0x0409, 1200}};
  EXPECT_EQ(record.Translations(), usEnglishUnicode);
  EXPECT_EQ(record.String(L"FileVersion"), "1.3.0.0");
  EXPECT_EQ(record.String(L"ProductVersion"), "1.0.0.0");
}

TEST_P(ExecutableResources, OneApplicationIconOf32By32) {
  const ResourceModule module(GetParam());
  ASSERT_TRUE(module.loaded());
  const std::vector<std::wstring> groups = module.Names(RT_GROUP_ICON);
  ASSERT_EQ(groups.size(), 1u);
  const std::string group = module.Bytes(RT_GROUP_ICON, groups[0].c_str());
  // The group: reserved, type 1 (icon), count; then 14 bytes per image:
  // width, height, colours, reserved, planes, bits, size, icon id.
  ASSERT_GE(group.size(), 6u + 14u);
  WORD header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[1], 1);
  ASSERT_EQ(header[2], 1) << "images in the icon";
  const auto width = static_cast<unsigned char>(group[6]);
  const auto height = static_cast<unsigned char>(group[7]);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  WORD iconId = 0;
  std::memcpy(&iconId, group.data() + 6 + 12, sizeof iconId);
  EXPECT_FALSE(module.Bytes(RT_ICON, MAKEINTRESOURCEW(iconId)).empty());
}

TEST_P(ExecutableResources, ManifestAsksForCommonControls6AndTheCallersLevel) {
  const ResourceModule module(GetParam());
  ASSERT_TRUE(module.loaded());
  const std::string manifest = module.Bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(manifest.empty()) << "no application manifest in " << GetParam();
  const std::string controls =
      ElementAround(manifest, "name=\"Microsoft.Windows.Common-Controls\"");
  EXPECT_NE(controls.find("version=\"6.0.0.0\""), std::string::npos) << controls;
  EXPECT_NE(controls.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << controls;
  const std::string level = ElementAround(manifest, "<requestedExecutionLevel ");
  EXPECT_NE(level.find("level=\"asInvoker\""), std::string::npos) << manifest;
}

// Sharp at every scaling: aware of each monitor's scaling (version 2 where
// Windows has it). The files are written in the system's ANSI code page,
// which a UTF-8 active code page would replace.
TEST_P(ExecutableResources, ManifestIsPerMonitorDpiAwareAndKeepsTheAnsiCodePage) {
  const ResourceModule module(GetParam());
  ASSERT_TRUE(module.loaded());
  const std::string manifest = module.Bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(manifest.empty()) << "no application manifest in " << GetParam();
  auto valueOf = [&](const std::string& element) {
    const std::size_t open = manifest.find("<" + element + " ");
    const std::size_t start = open == std::string::npos ? open : manifest.find('>', open);
    const std::size_t end = manifest.find("</" + element + ">");
    if (start == std::string::npos || end == std::string::npos || end < start) return std::string();
    return manifest.substr(start + 1, end - start - 1);
  };
  EXPECT_EQ(valueOf("dpiAwareness"), "PerMonitorV2, PerMonitor") << manifest;
  EXPECT_EQ(valueOf("dpiAware"), "true/pm") << manifest;
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos) << manifest;
}

INSTANTIATE_TEST_SUITE_P(Built, ExecutableResources, ::testing::ValuesIn(kExecutables),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (char c : FileNameOf(info.param)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
