// An XPM picture read into colour indices: the program's icon is drawn once,
// as XPM (packaging/ds162x-thermometer.xpm), and the Windows icon is made
// from the same pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Icon {

struct XpmImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> colors;  // 0xRRGGBB, in the order the XPM lists them
    std::vector<int> pixels;            // row by row from the top; an index into colors, -1: none
};

// Reads the XPM's own C array. Colours are "c #RRGGBB" or "c None".
inline XpmImage ReadXpm(const char* const* xpm)
{
    XpmImage image;
    int count = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &image.width, &image.height, &count, &perPixel) != 4 ||
        image.width <= 0 || image.height <= 0 || count <= 0 || perPixel <= 0)
        throw std::runtime_error("XPM: bad header");

    std::map<std::string, int> index;
    for (int i = 0; i < count; ++i) {
        const std::string line = xpm[1 + i];
        const std::string key = line.substr(0, static_cast<std::size_t>(perPixel));
        const std::size_t c = line.find(" c ", static_cast<std::size_t>(perPixel) - 1);
        if (c == std::string::npos)
            throw std::runtime_error("XPM: colour without c: " + line);
        const std::string value = line.substr(c + 3);
        if (value == "None") {
            index[key] = -1;
            continue;
        }
        if (value.size() != 7 || value[0] != '#')
            throw std::runtime_error("XPM: colour is not #RRGGBB: " + line);
        index[key] = static_cast<int>(image.colors.size());
        image.colors.push_back(static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16)));
    }

    for (int y = 0; y < image.height; ++y) {
        const std::string row = xpm[1 + count + y];
        if (row.size() != static_cast<std::size_t>(image.width * perPixel))
            throw std::runtime_error("XPM: row " + std::to_string(y) + " has the wrong width");
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(index.at(row.substr(static_cast<std::size_t>(x * perPixel),
                                                        static_cast<std::size_t>(perPixel))));
    }
    return image;
}

}  // namespace Icon
