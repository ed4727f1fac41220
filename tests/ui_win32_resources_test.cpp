// What the Windows programs carry, read from the .exe files as data (they
// are loaded as resource files, never run): the icon, the same pixels as
// the XPM picture; the version resource; the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/icon/XpmImage.h"

namespace {

#include "packaging/ds162x-thermometer.xpm"

// One program under test. The fixture opens path, while file is only compared with the
// OriginalFilename string, so it is wide like the text that the version functions return.
struct Program {
    const char* path;  // as the build knows it
    const wchar_t* file;
};

// GoogleTest finds this through the namespace of Program, so the two have to stay together;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.path; }

// A path of the build machine as Windows takes it: under Wine the Unix root
// is drive Z:.
std::wstring WindowsPath(const std::string& path)
{
    // Each byte becomes one wide character, so the path has to be plain ASCII.
    std::wstring wide(path.begin(), path.end());
    // For example, /build/a.exe becomes Z:/build/a.exe here and Z:\build\a.exe below. A path that
    // starts with a drive letter gets no prefix, and the empty check has to come before front().
    if (!wide.empty() && wide.front() == L'/')
        wide = L"Z:" + wide;
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

#pragma pack(push, 2)
// With 2-byte packing an entry takes 14 bytes, as in the resource; the usual alignment would pad
// it to 16.
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
// The header is 6 bytes, so the first entry starts at offset 6 and the struct is 20 bytes long.
// Without the packing, the DWORD in the entry would push entries to offset 8 and every field after
// count would be misread.
struct GroupIconDir {
    WORD reserved, type, count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

class ProgramResources : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        path = WindowsPath(GetParam().path);
        module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A failed assertion here skips the test body but not TearDown, which is why TearDown
        // checks the handle before it frees it.
        ASSERT_NE(module, nullptr) << "cannot read " << GetParam().path;
    }

    void TearDown() override
    {
        if (module)
            ::FreeLibrary(module);
    }

    // Copies the resource out of the mapped file, so the result does not depend on the module
    // staying loaded. A missing resource gives an empty vector, which the callers notice through a
    // size check or a failed search.
    std::vector<std::uint8_t> Resource(LPCWSTR name, LPCWSTR type) const
    {
        HRSRC info = ::FindResourceW(module, name, type);
        if (!info)
            return {};
        const auto* data = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, info)));
        return std::vector<std::uint8_t>(data, data + ::SizeofResource(module, info));
    }

    // The pixels of a bitmap as 0x00RRGGBB, rows from the top.
    static std::vector<std::uint32_t> Pixels(HBITMAP bitmap, int width, int height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        // A negative height asks for rows from the top, so pixel x, y is at y * width + x, the
        // order in which the XPM's pixels are compared.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
        HDC dc = ::GetDC(nullptr);
        ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
        ::ReleaseDC(nullptr, dc);
        // The high byte is no part of the colour and may hold anything, so it is cleared before
        // values are compared.
        for (std::uint32_t& p : pixels)
            p &= 0x00FFFFFF;
        return pixels;
    }

    // Looks a string up in the one language and code page block named in the key. A string that is
    // missing or stored under another block comes back empty. The value found lies inside info and
    // is copied up to its terminator.
    std::wstring VersionString(const std::vector<std::uint8_t>& info, const wchar_t* name) const
    {
        void* value = nullptr;
        UINT size = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!::VerQueryValueW(info.data(), key.c_str(), &value, &size) || size == 0)
            return {};
        return std::wstring(static_cast<const wchar_t*>(value));
    }

    std::wstring path;
    HMODULE module = nullptr;
};

TEST_P(ProgramResources, HasOneIconOf32By32In16Colours)
{
    const std::vector<std::uint8_t> group = Resource(L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    // The cast below reads 20 bytes, so a missing or short resource has to stop the test first.
    ASSERT_GE(group.size(), sizeof(GroupIconDir));
    const auto* dir = reinterpret_cast<const GroupIconDir*>(group.data());
    EXPECT_EQ(dir->type, 1);
    ASSERT_EQ(dir->count, 1) << "a single image";
    const GroupIconEntry& e = dir->entries[0];
    EXPECT_EQ(e.width, 32);
    EXPECT_EQ(e.height, 32);
    EXPECT_EQ(e.colorCount, 16);
    EXPECT_EQ(e.bitCount, 4);
}

// The icon as Windows decodes it, against the XPM: the colour of every
// pixel, and the mask where the XPM has None.
TEST_P(ProgramResources, IconHasThePixelsOfTheXpm)
{
    const Icon::XpmImage xpm = Icon::ReadXpm(ds162x_thermometer_xpm);
    HICON icon = static_cast<HICON>(::LoadImageW(module, L"MAINICON", IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    // GetIconInfo hands over copies of both bitmaps, which the caller deletes; the pixels are
    // therefore read out before that.
    const std::vector<std::uint32_t> color = Pixels(info.hbmColor, 32, 32);
    // The one-bit mask is widened to 32 bits as well: a transparent pixel reads as 0x00FFFFFF and
    // an opaque one as 0.
    const std::vector<std::uint32_t> mask = Pixels(info.hbmMask, 32, 32);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);

    int wrong = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        const int index = xpm.pixels[static_cast<std::size_t>(i)];
        const bool clear = index < 0;
        // Under a transparent pixel the colour has to be black, since Windows combines it with the
        // screen by XOR and another colour would show.
        const std::uint32_t expected = clear ? 0u : xpm.colors[static_cast<std::size_t>(index)];
        const bool masked = mask[static_cast<std::size_t>(i)] != 0;
        if (masked != clear || color[static_cast<std::size_t>(i)] != expected) {
            // Only the first five pixels are described, but all are counted. Index 70 is reported
            // as 6,2: 70 % 32 and 70 / 32.
            if (++wrong <= 5)
                ADD_FAILURE() << "pixel " << i % 32 << "," << i / 32 << ": colour " << std::hex
                              << color[static_cast<std::size_t>(i)] << " mask " << masked << ", the XPM has "
                              << expected << (clear ? " (None)" : "");
        }
    }
    EXPECT_EQ(wrong, 0) << "the icon is not the XPM picture: run ui/icon/MakeIcon.cpp again";
}

TEST_P(ProgramResources, HasAVersionResource)
{
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    // Zero means there is no version resource; the test stops before it reads an empty buffer.
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    // The query makes this point into info, so info has to outlive it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // The major number is in the high word: version 2.5 would be 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(THERMO_VERSION_MINOR, THERMO_VERSION_MAJOR)));

    EXPECT_EQ(VersionString(info, L"OriginalFilename"), GetParam().file);
    EXPECT_EQ(VersionString(info, L"ProductName"), L"DS1621/1624 thermometer");
    const std::string version = THERMO_VERSION;
    EXPECT_EQ(VersionString(info, L"FileVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_FALSE(VersionString(info, L"FileDescription").empty());
    EXPECT_EQ(VersionString(info, L"CompanyName"), L"The DS162x Thermometer authors");
    EXPECT_EQ(VersionString(info, L"LegalCopyright"), L"Copyright (c) 2026 The DS162x Thermometer authors");
}

TEST_P(ProgramResources, DeclaresItselfAwareOfTheScreenResolution)
{
    const std::vector<std::uint8_t> manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    const std::string text(manifest.begin(), manifest.end());
    // The tag is left open, so that attributes may follow the name.
    EXPECT_NE(text.find("<dpiAware"), std::string::npos);
    EXPECT_NE(text.find("asInvoker"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources,
                         ::testing::Values(Program{THERMO_REAL_EXE, L"ds162x-thermometer.exe"},
                                           Program{THERMO_DEMO_EXE, L"ds162x-thermometer-demo.exe"}),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             // Follows the order of the values above. Test names have to be
                             // unique, so a third program would need a name of its own here.
                             return info.index == 0 ? std::string("Real") : std::string("Demo");
                         });

}  // namespace
