// The terminal driver's iTerm2 images: the inline image's header.

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_iterm2.h"

namespace {

TEST(Iterm2Image, NamesTheSizeInBytesAndPixels)
{
    const std::string s = platform::iterm2Image("abcd", 640, 480);
    EXPECT_EQ(s, "\033]1337;File=inline=1;size=4;width=640px;height=480px;preserveAspectRatio=0:YWJjZA==\a");
}

}  // namespace
