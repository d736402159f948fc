// Brimwick.exe's resources as Windows reads them: the version block that
// Explorer's properties show, the icon, and the manifest that asks for
// common controls 6, per-monitor DPI awareness and administrator rights.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Widens the path one char at a time with no code page conversion, so it holds for an ASCII path;
// both tests open the program through this name.
const std::wstring kProgram = [] {
    const std::string path = BRIMWICK_EXE;
    return std::wstring(path.begin(), path.end());
}();

// The key is the string table for US English with Unicode text (0409, 04b0). A missing or empty
// entry comes back as "(none)", so the caller's comparison fails with a readable value. The
// pointer from VerQueryValueW lies inside block, and the return copies the text out.
std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) {
        return L"(none)";
    }
    return static_cast<const wchar_t*>(value);
}

TEST(BrimwickResources, VersionBlockNamesTheProgramAndItsVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const std::string version = BRIMWICK_VERSION; // "major.minor.patch"
    const std::wstring dotted = std::wstring(version.begin(), version.end()) + L".0";
    EXPECT_EQ(versionString(block, L"FileVersion"), dotted);
    EXPECT_EQ(versionString(block, L"ProductVersion"), dotted);
    EXPECT_EQ(versionString(block, L"ProductName"), L"Brimwick");
    EXPECT_EQ(versionString(block, L"FileDescription"), L"Brimwick driver installer");
    EXPECT_EQ(versionString(block, L"OriginalFilename"), L"Brimwick.exe");
}

TEST(BrimwickResources, IconAndManifestAreThere) {
    // Mapped as data, the program's code does not run and its imports are not loaded, so its
    // resources can be read without starting it.
    const HMODULE module = LoadLibraryExW(
        kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr)
        << "icon group 1 (the window's and Explorer's icon)";
    const HICON icon =
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    // Loaded without LR_SHARED, the icon belongs to this test and has to be destroyed here.
    if (icon != nullptr) {
        DestroyIcon(icon);
    }

    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "the manifest";
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // Resource data has no terminating zero, so its length must come from SizeofResource. The copy
    // also stays valid after FreeLibrary unmaps the bytes.
    const std::string manifest(bytes, SizeofResource(module, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("requireAdministrator"), std::string::npos);
    FreeLibrary(module);
}

} // namespace
