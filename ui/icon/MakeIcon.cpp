// Writes the Windows icon, ds162x-thermometer.ico, from the XPM picture: one
// 32 x 32 image with 16 colours (4 bits a pixel, the XPM's colours as its
// palette) and a mask for the pixels that are None.
//
// A tool for the build machine, run by hand when the picture changes (the
// result is kept in the sources, so a Windows build needs no tool of its
// own):
//
//   g++ -std=c++20 -I. ui/icon/MakeIcon.cpp -o /tmp/make-icon
//   /tmp/make-icon ui/win32/ds162x-thermometer.ico
//
// The tests under Wine compare the icon in the programs with the XPM, pixel
// by pixel.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "ui/icon/XpmImage.h"

namespace {

#include "packaging/ds162x-thermometer.xpm"

class Bytes {
public:
    void U8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void U16(unsigned v) { U8(v & 0xFF); U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    const std::vector<std::uint8_t>& Data() const { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

constexpr int kColors = 16;

// The image as an icon resource has it: a bitmap header with twice the
// height (colour bits and mask), the palette, the colour bits, the mask; rows
// from the bottom up, each a multiple of four bytes.
std::vector<std::uint8_t> IconImage(const Icon::XpmImage& xpm)
{
    const int w = xpm.width, h = xpm.height;
    const int colorRow = (w * 4 + 31) / 32 * 4;
    const int maskRow = (w + 31) / 32 * 4;

    Bytes b;
    b.U32(40);            // biSize
    b.U32(static_cast<std::uint32_t>(w));
    b.U32(static_cast<std::uint32_t>(2 * h));
    b.U16(1);             // planes
    b.U16(4);             // bits a pixel
    b.U32(0);             // BI_RGB
    b.U32(static_cast<std::uint32_t>((colorRow + maskRow) * h));
    b.U32(0); b.U32(0);   // resolution
    b.U32(0); b.U32(0);   // colours used, important: all

    for (int i = 0; i < kColors; ++i) {
        const std::uint32_t rgb = i < static_cast<int>(xpm.colors.size()) ? xpm.colors[i] : 0;
        b.U8(rgb & 0xFF); b.U8((rgb >> 8) & 0xFF); b.U8(rgb >> 16); b.U8(0);
    }

    // Colour bits: a None pixel is black under a set mask bit.
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(colorRow), 0);
        for (int x = 0; x < w; ++x) {
            const int index = xpm.pixels[static_cast<std::size_t>(y * w + x)];
            const unsigned nibble = index < 0 ? 0u : static_cast<unsigned>(index);
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 ? nibble : nibble << 4);
        }
        for (std::uint8_t v : row) b.U8(v);
    }
    // Mask: 1 where the screen shows through.
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
        for (int x = 0; x < w; ++x)
            if (xpm.pixels[static_cast<std::size_t>(y * w + x)] < 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        for (std::uint8_t v : row) b.U8(v);
    }
    return b.Data();
}

std::vector<std::uint8_t> IconFile(const Icon::XpmImage& xpm)
{
    const std::vector<std::uint8_t> image = IconImage(xpm);
    Bytes b;
    b.U16(0); b.U16(1); b.U16(1);  // an icon file with one image
    b.U8(static_cast<unsigned>(xpm.width)); b.U8(static_cast<unsigned>(xpm.height));
    b.U8(kColors); b.U8(0);
    b.U16(1); b.U16(4);            // planes, bits a pixel
    b.U32(static_cast<std::uint32_t>(image.size()));
    b.U32(6 + 16);                 // the image follows the one directory entry
    std::vector<std::uint8_t> file = b.Data();
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-icon OUTPUT.ico\n";
        return 2;
    }
    try {
        const Icon::XpmImage xpm = Icon::ReadXpm(ds162x_thermometer_xpm);
        if (xpm.width != 32 || xpm.height != 32 || xpm.colors.size() > kColors) {
            std::cerr << "make-icon: the picture must be 32 x 32 with at most 16 colours\n";
            return 1;
        }
        const std::vector<std::uint8_t> file = IconFile(xpm);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::cerr << "make-icon: cannot write " << argv[1] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "make-icon: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
