#pragma once
// A small sixel reader for the terminal driver's tests: the colour register of
// every pixel, and the colours defined.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct SixelImage {
    int width = 0, height = 0;
    std::vector<int> registers;            // per pixel; -1 where nothing was painted
    std::map<int, std::array<int, 3>> colours;  // register -> percent RGB
    int at(int x, int y) const { return registers[static_cast<std::size_t>(y) * width + x]; }
};

// Reads "ESC P ... q" raster attributes, colour definitions and selections,
// repeats, "$" and "-", up to "ESC \".
inline SixelImage readSixel(const std::string& s)
{
    SixelImage img;
    std::size_t i = s.find('q');
    EXPECT_EQ(s.rfind("\033P", 0), 0u);
    EXPECT_NE(i, std::string::npos);
    const auto number = [&]() {
        int n = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            n = n * 10 + (s[i++] - '0');
        return n;
    };
    int x = 0, band = 0, current = 0;
    ++i;
    while (i < s.size() && s[i] != '\033') {
        const char c = s[i];
        if (c == '"') {
            ++i;
            number(), ++i, number(), ++i;
            img.width = number(), ++i;
            img.height = number();
            img.registers.assign(static_cast<std::size_t>(img.width) * img.height, -1);
        } else if (c == '#') {
            ++i;
            current = number();
            if (i < s.size() && s[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2) << "RGB colour";
                std::array<int, 3> rgb{};
                for (int& v : rgb)
                    ++i, v = number();
                img.colours[current] = rgb;
            }
        } else if (c == '$') {
            x = 0, ++i;
        } else if (c == '-') {
            x = 0, band += 6, ++i;
        } else {
            int repeat = 1;
            if (c == '!')
                ++i, repeat = number();
            const int bits = s[i++] - '?';
            EXPECT_GE(bits, 0);
            EXPECT_LT(bits, 64);
            for (int r = 0; r < repeat; ++r, ++x)
                for (int dy = 0; dy < 6; ++dy)
                    if ((bits & (1 << dy)) && x < img.width && band + dy < img.height)
                        img.registers[static_cast<std::size_t>(band + dy) * img.width + x] = current;
        }
    }
    EXPECT_EQ(s.substr(i), "\033\\");
    return img;
}

}  // namespace testing_support
