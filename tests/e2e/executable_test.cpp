// What Instal.exe carries: manifest, version, templates, strings, icons and pictures.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/instal_process.h"

namespace {

class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = ::LoadLibraryExA(InstalProcess::ExecutablePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << InstalProcess::ExecutablePath();
  }
  void TearDown() override {
    if (module_) ::FreeLibrary(module_);
  }

  std::string Resource(const char* type, int id) const {
    HRSRC info = ::FindResourceA(module_, MAKEINTRESOURCEA(id), type);
    if (!info) return std::string();
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module_, info)));
    return std::string(bytes, ::SizeofResource(module_, info));
  }

  HMODULE module_ = nullptr;
};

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
    std::string key = std::string("\\StringFileInfo\\080404b0\\") + f.name;
    ASSERT_TRUE(::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) << f.name;
    EXPECT_STREQ(value, f.value) << f.name;
  }
}

TEST_F(Executable, CarriesItsTemplatesStringsIconsAndPictures) {
  EXPECT_FALSE(Resource(RT_DIALOG, 102).empty());
  char text[128] = {};
  ::LoadStringA(module_, 103, text, sizeof text);
  EXPECT_STREQ(text, "Windows 套接字初始化失败。");
  for (int id : {128, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 156, 157, 166, 167, 168})
    EXPECT_FALSE(Resource(RT_GROUP_ICON, id).empty()) << "icon " << id;
  for (int id : {171, 172, 159}) EXPECT_EQ(Resource("JPEG", id).substr(0, 3), "\xFF\xD8\xFF") << "JPEG " << id;
  EXPECT_EQ(Resource("PNG", 175).substr(0, 8), "\x89PNG\r\n\x1A\n");
}

}  // namespace
