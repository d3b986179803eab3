// The Windows programs' resources read back as Windows reads them: the icon
// Explorer shows, the version information its Properties show, and the
// manifest the loader applies (the UTF-8 code page, DPI awareness, the
// systems supported). Runs under Wine.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kPrograms[] = {VGADEMO_EXE, VGADEMO_COM};

// Widens char by char without decoding, which is right for ASCII only; the program paths and value
// names passed here must keep to that.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A value of the version information's US English block, or "" if missing.
std::string versionString(const std::string& file, const char* name)
{
    const std::wstring path = wide(file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return "";
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return "";
    // The block's name is the language 0409 followed by the code page 04B0, both in hexadecimal,
    // giving for example \StringFileInfo\040904B0\ProductName.
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + wide(name);
    wchar_t* value = nullptr;
    UINT length = 0;
    // On success value points into data rather than to a copy, so the text has to be taken out
    // before data goes out of scope.
    if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
        return "";
    std::string text;
    // The length counts the terminating null, so the loop stops at whichever comes first, the null
    // or the end. The cast keeps ASCII characters as they are.
    for (UINT i = 0; i < length && value[i] != 0; ++i)
        text += static_cast<char>(value[i]);
    return text;
}

std::string manifestOf(const std::string& file)
{
    // Mapped as data, the program's code is not run; only its resources can be read.
    const HMODULE module = LoadLibraryExW(wide(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return "";
    std::string text;
    // Type 24 is a manifest, and 1 is the number under which a program carries the one applied to
    // its process. If either lookup fails the text stays empty, and each search the manifest test
    // makes in it then fails.
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
        if (const HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

TEST(Resources, EachProgramHasAnIcon)
{
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        // With index -1 and no arrays the call extracts nothing and returns how many icons the
        // file holds.
        EXPECT_GE(ExtractIconExW(wide(program).c_str(), -1, nullptr, nullptr, 0), 1u);
        HICON large = nullptr;
        // Takes the first icon in its large size only. Fatal, since the calls below need a real
        // handle.
        ASSERT_EQ(ExtractIconExW(wide(program).c_str(), 0, &large, nullptr, 1), 1u);
        ICONINFO info{};
        EXPECT_TRUE(GetIconInfo(large, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        // The large icon is delivered at the system's icon width, so the expected value is asked
        // for rather than written as a number.
        EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXICON));
        // GetIconInfo makes copies of both bitmaps for the caller, so they are deleted separately
        // from the icon itself.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(large);
    }
}

TEST(Resources, VersionInformationIsTheProjects)
{
    const struct {
        const char* name;
        std::string value;
    } values[] = {
        {"ProductName", "vgademo"},
        {"ProductVersion", VGADEMO_VERSION},
        {"FileVersion", VGADEMO_VERSION},
        {"CompanyName", "the vgademo developers"},
        {"LegalCopyright", "Copyright (c) 2026 the vgademo developers. MIT licence."},
    };
    for (const char* program : kPrograms)
        for (const auto& v : values)
            EXPECT_EQ(versionString(program, v.name), v.value) << program << ": " << v.name;
    // The one value that differs between the two programs, so it is checked outside the shared
    // table.
    EXPECT_EQ(versionString(VGADEMO_EXE, "OriginalFilename"), "vgademo.exe");
    EXPECT_EQ(versionString(VGADEMO_COM, "OriginalFilename"), "vgademo.com");
}

TEST(Resources, TheManifestAsksForUtf8AndRealPixelsOnEveryMonitor)
{
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const std::string manifest = manifestOf(program);
        // Parts are matched as plain text, not parsed as XML. The leading ">" pins a value to the
        // start of its element's content whatever attributes the tag has, so
        // ">UTF-8</activeCodePage>" matches with or without an xmlns. Spacing counts:
        // "PerMonitorV2,PerMonitor" would not match.
        for (const char* part : {
                 ">UTF-8</activeCodePage>",
                 ">PerMonitorV2, PerMonitor</dpiAwareness>",
                 ">true/pm</dpiAware>",
                 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
                 "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
                 "level=\"asInvoker\"",
             })
            EXPECT_NE(manifest.find(part), std::string::npos) << part << " in\n" << manifest;
    }
}

}  // namespace
