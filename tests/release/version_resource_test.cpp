// The version resource of the programs we ship, read back the way Explorer's file properties and
// the task manager read it.
#include "platform/win32/windows_api.h"

#include <cctype>
#include <cstdint>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One shipped executable and the strings its version resource must carry; path comes from a
// build-time macro.
struct ShippedProgram {
  const char* path;  // from the tests' working directory
  const char* originalFilename;
  const char* fileDescription;
};

// Found by gtest through argument lookup, so failure messages and parameter listings show the file
// name instead of a raw byte dump of the struct.
void PrintTo(const ShippedProgram& program, std::ostream* out) {
  *out << program.originalFilename;
}

// Each entry runs both tests below once, under a name made from its file name.
constexpr ShippedProgram kShipped[] = {
    {STORMCREST_PROGRAM_FROM_TESTS, "stormcrest.exe", "Stormcrest² chat room companion"},
    {STORMCREST_PROBE_FROM_TESTS, "stormcrest-probe.exe", "Stormcrest² client probe"},
};

// A UTF-16 result never needs more code units than the UTF-8 input has bytes (² is two bytes but
// one wchar_t), so the buffer is large enough; a failed conversion returns 0 and yields an empty
// string.
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

// SetUp reads the whole resource into block_; a failed ASSERT there skips the test body, so String
// and the fixed-part query always run on a loaded block.
class VersionResource : public ::testing::TestWithParam<ShippedProgram> {
 protected:
  void SetUp() override {
    const std::wstring path = Wide(GetParam().path);
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource; the second argument is an out-parameter
    // the code does not use.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << GetParam().path << " has no version resource";
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block_.data()));
  }

  // The value of one string of the language block the translation table names, or nothing.
  std::wstring String(const std::wstring& name) {
    // Layout of one translation entry as stored in the resource: language word, then code page
    // word.
    struct Translation {
      WORD language;
      WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    // Only the first translation entry is used; fewer bytes than one entry counts as no table.
    if (!VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
      return L"(no translation table)";
    // Builds the language block path in lowercase hex, e.g. language 0x0409 and code page 0x04b0
    // give \StringFileInfo\040904b0\, to which the string's name is appended.
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations->language,
             translations->codePage);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block_.data(), (block + name).c_str(), reinterpret_cast<void**>(&value),
                        &length) ||
        value == nullptr)
      return L"(missing)";
    // The length is taken as counting a terminating null, so one character is dropped; a zero
    // length gives an empty string.
    return std::wstring(value, length > 0 ? length - 1 : 0);
  }

  // The pointers VerQueryValueW hands back point into these bytes, so they must stay alive and
  // unmoved while a value is read.
  std::vector<std::uint8_t> block_;
};

TEST_P(VersionResource, NamesTheProductItsMakerAndTheFile) {
  const std::string version = STORMCREST_VERSION;
  const struct {
    const wchar_t* name;
    std::wstring expected;
  } kStrings[] = {
      {L"ProductName", Wide("Stormcrest²")},
      {L"FileDescription", Wide(GetParam().fileDescription)},
      {L"FileVersion", Wide(version)},
      {L"ProductVersion", Wide(version)},
      {L"OriginalFilename", Wide(GetParam().originalFilename)},
      {L"CompanyName", L"Qorvane"},
      {L"LegalCopyright", Wide("Copyright © 2026 Qorvane")},
  };
  for (const auto& string : kStrings)
    EXPECT_EQ(String(string.name), string.expected) << "in " << GetParam().path;
}

// The fixed part packs the version as two 32-bit halves: major<<16|minor, then patch<<16 with the
// fourth part 0, so 1.2.3 gives 0x00010002 and 0x00030000.
TEST_P(VersionResource, FixedPartCarriesTheProjectVersion) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD expectedHigh = (STORMCREST_VERSION_MAJOR << 16) | STORMCREST_VERSION_MINOR;
  const DWORD expectedLow = STORMCREST_VERSION_PATCH << 16;
  EXPECT_EQ(fixed->dwFileVersionMS, expectedHigh);
  EXPECT_EQ(fixed->dwFileVersionLS, expectedLow);
  EXPECT_EQ(fixed->dwProductVersionMS, expectedHigh);
  EXPECT_EQ(fixed->dwProductVersionLS, expectedLow);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // Only flags the mask marks as valid count; any of them set fails.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";
}

// gtest names allow only letters, digits and underscores, so every other character becomes '_',
// e.g. a-b.exe becomes a_b_exe.
INSTANTIATE_TEST_SUITE_P(Shipped, VersionResource, ::testing::ValuesIn(kShipped),
                         [](const ::testing::TestParamInfo<ShippedProgram>& test) {
                           std::string name = test.param.originalFilename;
                           // The cast keeps bytes above 0x7F, such as UTF-8 parts, from reaching
                           // isalnum as negative values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return name;
                         });

}  // namespace
