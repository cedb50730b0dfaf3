// The store's manifest and version block, linked into this test program from the same
// resource script, read back through Windows.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Looks up resource 1 of type 24 (RT_MANIFEST) in the running program; an empty result makes the
// test below fail.
std::string manifest() {
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (resource == nullptr) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    // The length comes from SizeofResource, because the resource's bytes need not end in a NUL.
    return std::string(bytes, SizeofResource(nullptr, resource));
}

TEST(ResourcesWin32Test, TheManifest) {
    const std::string text = manifest();
    ASSERT_FALSE(text.empty());
    // Each part is looked for as a substring, so the order and layout of the rest of the manifest
    // do not matter, but each part's own spelling must match exactly.
    for (const char* part : {
             "level=\"requireAdministrator\"", "<dpiAware",
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "version=\"1.2.0.0\"",
             "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

TEST(ResourcesWin32Test, TheFileVersion) {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(module, nullptr);
    ASSERT_GT(size, 0U);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(module, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, 0U);
    wchar_t* text = nullptr;
    // The string must sit under this exact language and code page block of StringFileInfo.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\0C0A04B0\\FileVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), L"1.2.0.0");
}

} // namespace
