// The Linux console as the terminal driver finds it: the font's block symbols
// of a virtual console, asked of the kernel; nothing where standard output is
// a pseudo-terminal or a file; TERM's names for the console.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/terminal/terminal_console.h"

namespace {

// Only the font is read: nothing is drawn on the console.
TEST(ConsoleBlockSymbols, AreTheVirtualConsolesFont)
{
    const int fd = ::open("/dev/tty1", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no virtual console here to read the font of";
    const std::optional<platform::BlockSymbols> symbols = platform::consoleBlockSymbols(fd);
    ::close(fd);
    ASSERT_TRUE(symbols);
    EXPECT_EQ(*symbols & platform::kSpaceAndFullBlock, platform::kSpaceAndFullBlock)
        << "every console font has the space and the full block";
}

TEST(ConsoleBlockSymbols, AreNoneElsewhere)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(platform::consoleBlockSymbols(slave)) << "a pseudo-terminal";
    ::close(master);
    ::close(slave);
    const int file = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    EXPECT_FALSE(platform::consoleBlockSymbols(file)) << "no terminal";
    ::close(file);
}

TEST(ConsoleNames, AreLinuxAndItsVariants)
{
    for (const char* term : {"linux", "linux-16color", "linux-m"})
        EXPECT_TRUE(platform::namesLinuxConsole(term)) << term;
    for (const char* term : {"", "xterm", "linuxterm", "screen.linux", "Linux"})
        EXPECT_FALSE(platform::namesLinuxConsole(term)) << term;
}

}  // namespace
