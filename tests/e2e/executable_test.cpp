// What Instal.exe carries: manifest, version, templates, strings, icons and pictures.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/instal_process.h"
#include "framework/handle.h"

namespace {

// Each test loads Instal.exe as a data file, so its resources can be read without running any of
// its code; when the load fails, SetUp's assertion stops the test before its body runs.
class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    // LOAD_LIBRARY_AS_DATAFILE maps the image for resource lookup only: no entry point runs and no
    // imports are resolved.
    module_ = ::LoadLibraryExA(InstalProcess::ExecutablePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << InstalProcess::ExecutablePath();
  }
  // TearDown also runs after SetUp's assertion has failed, so module_ may still be null here.
  void TearDown() override {
    if (module_) ::FreeLibrary(module_);
  }

  // Copies the raw bytes of the resource with this numeric id and type into a string, which
  // therefore stays valid after FreeLibrary; an absent resource gives an empty string, and that is
  // what the tests check for.
  std::string Resource(const char* type, int id) const {
    HRSRC info = ::FindResourceA(module_, MAKEINTRESOURCEA(id), type);
    if (!info) return std::string();
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module_, info)));
    return std::string(bytes, ::SizeofResource(module_, info));
  }

  HMODULE module_ = nullptr;
};

// Reads a little-endian 16-bit word starting at byte `at`, so bytes 0x01 0x00 give 1; the caller
// must make sure at + 1 is within the string.
uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST_F(Executable, ManifestRequiresAdministratorAndDeclaresVistaAnd7) {
  std::string manifest = Resource(MAKEINTRESOURCEA(24), 1);  // RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
  EXPECT_NE(manifest.find("{e2011457-1546-43c5-a5fe-008deee3d3f0}"), std::string::npos);
  EXPECT_NE(manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos);
  EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST_F(Executable, VersionResourceNamesTheInstaller) {
  std::string path = InstalProcess::ExecutablePath();
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  struct Field {
    const char* name;
    const char* value;
  };
  for (Field f : {Field{"FileDescription", "安装包"}, Field{"InternalName", "Instal.exe"},
                  Field{"OriginalFilename", "Instal.exe"}, Field{"FileVersion", "1.0.0.1"}}) {
    char* value = nullptr;
    // The lookup only succeeds when the string table sits in the block for language 0804 and code
    // page 04B0.
    std::string key = std::string("\\StringFileInfo\\080404b0\\") + f.name;
    ASSERT_TRUE(::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) << f.name;
    EXPECT_STREQ(value, f.value) << f.name;
  }
}

TEST_F(Executable, CarriesItsTemplatesStringsAndPictures) {
  EXPECT_FALSE(Resource(RT_DIALOG, 102).empty());
  // The buffer is zeroed and LoadStringA copies at most 127 characters plus a terminator, so a
  // missing string compares as empty.
  char text[128] = {};
  ::LoadStringA(module_, 103, text, sizeof text);
  EXPECT_STREQ(text, "Windows 套接字初始化失败。");
  // Only the signatures are checked. substr on a short or empty resource just returns fewer bytes,
  // so a missing picture fails the comparison instead of throwing.
  for (int id : {171, 172, 159}) EXPECT_EQ(Resource("JPEG", id).substr(0, 3), "\xFF\xD8\xFF") << "JPEG " << id;
  EXPECT_EQ(Resource("PNG", 175).substr(0, 8), "\x89PNG\r\n\x1A\n");
}

// Each icon group's first image decodes at the size its face is laid out for: a button's icon is
// its whole face, so a wrong or unreadable image shows as a wrongly sized or empty button.
TEST_F(Executable, EveryIconDecodesAtTheSizeOfItsFace) {
  struct Face {
    int id;
    int width;
    int height;
  };
  const Face faces[] = {
      {128, 32, 32},                                                   // the window's own icon
      {131, 16, 16},  {132, 16, 16},  {133, 16, 16},  {134, 16, 16},   // close, minimise
      {135, 20, 20},  {136, 20, 20},  {137, 14, 14},  {138, 14, 14},   // browse, check box
      {139, 195, 39}, {140, 195, 39}, {156, 195, 39}, {157, 195, 39},  // install, launch
      {166, 195, 39}, {141, 122, 23}, {142, 122, 23}, {143, 122, 23},  // disabled install, custom
      {144, 122, 23}, {160, 78, 28},  {161, 78, 28},  {162, 78, 28},   // message box buttons
      {163, 78, 28},  {164, 78, 28},  {165, 78, 28},  {167, 85, 22},   // licence
      {168, 85, 22},  {173, 9, 8},    {174, 9, 8},                     // the agreement's close
  };
  for (const Face& face : faces) {
    SCOPED_TRACE("icon " + std::to_string(face.id));
    // A group: reserved, type 1, count, then 14-byte entries whose last word names the image.
    const std::string group = Resource(RT_GROUP_ICON, face.id);
    // The group must hold at least its 6-byte header and one 14-byte entry.
    ASSERT_GE(group.size(), 6u + 14u);
    ASSERT_EQ(Word(group, 2), 1u);
    ASSERT_GE(Word(group, 4), 1u);
    // The first entry starts at byte 6 and its image id is the word at offset 12 within it, so the
    // id is read from bytes 18 and 19.
    const std::string image = Resource(RT_ICON, Word(group, 6 + 12));
    ASSERT_FALSE(image.empty());
    // TRUE asks for an icon rather than a cursor, and 0x00030000 is the format version the call
    // expects. With a width and height of 0 and no LR_DEFAULTSIZE, the image keeps its own size,
    // which is what is measured below.
    const UniqueIcon icon(::CreateIconFromResourceEx(
        reinterpret_cast<PBYTE>(const_cast<char*>(image.data())), static_cast<DWORD>(image.size()), TRUE, 0x00030000,
        0, 0, LR_DEFAULTCOLOR));
    ASSERT_TRUE(icon) << ::GetLastError();
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(icon.get(), &info));
    // GetIconInfo creates both bitmaps and hands them to the caller; wrapping them releases them
    // at the end of each loop iteration.
    const UniqueBitmap colour(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    BITMAP bitmap = {};
    ASSERT_TRUE(::GetObjectA(colour.get(), sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, face.width);
    EXPECT_EQ(bitmap.bmHeight, face.height);
  }
}

}  // namespace
