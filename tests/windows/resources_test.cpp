// The program file resources, read back from the built executable: the version block, the
// icon group 32512 with its 256 by 256 PNG image, and the application manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/os/windows/wide.h"
#include "support.h"

namespace solvaren {
namespace {

// The resources are read from this test executable itself. 32768 is the longest extended Windows
// path; the string is trimmed to the length returned.
std::filesystem::path own_executable() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// The executable file loaded as data, not run.
class ResourceFile {
 public:
  // These flags map the file for reading resources without running its code; module_ is null on
  // failure, which loaded() reports.
  explicit ResourceFile(const std::filesystem::path& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceFile() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // Returns an empty string when the resource is absent or cannot be locked, otherwise a copy of
  // its SizeofResource bytes.
  std::string bytes(const wchar_t* type, WORD id) const {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {};
    HGLOBAL data = LoadResource(module_, found);
    const auto* start = static_cast<const char*>(LockResource(data));
    return start == nullptr ? std::string() : std::string(start, SizeofResource(module_, found));
  }

 private:
  HMODULE module_;
};

// Little-endian read; the caller must keep at + 1 inside bytes. For example, bytes 01 00 give 1.
uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Big-endian, as PNG stores its numbers; for example, bytes 00 00 01 00 give 256.
uint32_t be32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(Resources, VersionBlockNamesTheProductAndVersion) {
  const auto path = own_executable();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  // This signature shows that the root query returned a real VS_FIXEDFILEINFO.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each pair holds one part of the version in its high word and the next in its low word, so
  // 2.0.5 gives MS 0x00020000 and LS 0x00050000.
  EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, (5u << 16) | 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 0u);
  EXPECT_EQ(fixed->dwProductVersionLS, (5u << 16) | 0u);

  const std::pair<const wchar_t*, const char*> strings[] = {{L"FileDescription", "Solvaren"},
                                                            {L"ProductName", "Solvaren"},
                                                            {L"CompanyName", "solvaren"},
                                                            {L"FileVersion", "2.0.5"},
                                                            {L"ProductVersion", "2.0.5"}};
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The strings are looked up in one specific language and code-page table; a table under any
    // other key fails this query.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << os::windows::to_utf8(name);
    EXPECT_EQ(os::windows::to_utf8(value), expected) << os::windows::to_utf8(name);
  }
}

TEST(Resources, IconGroup32512HoldsOne256PixelPngImage) {
  const ResourceFile file(own_executable());
  ASSERT_TRUE(file.loaded());
  const std::string group = file.bytes(RT_GROUP_ICON, 32512);
  // Header (reserved, type 1, count) and one 14-byte entry.
  ASSERT_EQ(group.size(), 6u + 14u);
  // At offset 2 is the resource type (1 for icons), and at offset 4 the number of entries.
  EXPECT_EQ(le16(group, 2), 1u);
  EXPECT_EQ(le16(group, 4), 1u);
  // In an icon directory entry, a width or height byte of 0 stands for 256.
  EXPECT_EQ(group[6], 0);  // width 256
  EXPECT_EQ(group[7], 0);  // height 256
  // The 14-byte entry ends with the 16-bit id of the RT_ICON resource holding the image.
  const uint16_t icon_id = le16(group, 6 + 12);

  const std::string image = file.bytes(RT_ICON, icon_id);
  // 24 bytes cover the signature, the IHDR chunk length and type, and the width and height read
  // below.
  ASSERT_GE(image.size(), 24u);
  EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Bytes 8 to 11 are the chunk length and bytes 12 to 15 the chunk type, which must be IHDR
  // first.
  EXPECT_EQ(image.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(image, 16), 256u);
  EXPECT_EQ(be32(image, 20), 256u);
}

TEST(Resources, ManifestDependsOnCommonControlsSix) {
  const ResourceFile file(own_executable());
  ASSERT_TRUE(file.loaded());
  const std::string manifest = file.bytes(RT_MANIFEST, 1);
  ASSERT_FALSE(manifest.empty());
  auto count = [&](const std::string& text) {
    size_t found = 0;
    // The search resumes at at + 1, so overlapping occurrences are counted too.
    for (size_t at = manifest.find(text); at != std::string::npos;
         at = manifest.find(text, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count("<dependency>"), 1u);
  EXPECT_EQ(count("<dependentAssembly>"), 1u);
  // Each attribute appearing exactly once ties it to the single dependentAssembly checked above.
  for (const char* attribute :
       {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "processorArchitecture=\"*\"", "language=\"*\"", "type=\"win32\""}) {
    EXPECT_EQ(count(attribute), 1u) << attribute;
  }
}

}  // namespace
}  // namespace solvaren
