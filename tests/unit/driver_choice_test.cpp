// Choosing a display driver from a VGADEMO_DRIVER value, against tables of fakes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"

using platform::DisplayDriver;
using platform::Frame;

namespace {

// Global because the fakes are lambdas without captures and have nowhere else to record their
// calls.
std::vector<std::string> attempts;  // "name:arg" of every open, in order

class NullDisplay final : public platform::Display {
public:
    void show(const Frame&) override {}
    platform::Key readKey() override { return platform::Key::character(13); }
};

// The error is a template argument, so each fake has its result fixed at compile time. The attempt
// is recorded before the result is decided, so failed opens are listed too, and an empty argument
// still leaves the colon: "window:".
template <int kError>
std::unique_ptr<platform::Display> fakeOpen(const char* name, const std::string& arg, std::int16_t& error)
{
    attempts.push_back(std::string(name) + ":" + arg);
    error = kError;
    return kError == 0 ? std::make_unique<NullDisplay>() : nullptr;
}

#define FAKE(name, error)                                                                    \
    [](const std::string& arg, const Frame&, std::int16_t& e) { return fakeOpen<error>(name, arg, e); }

// The order matters: the failing automatic driver stands before the one that opens, so the
// automatic choice has to move on past a failure to succeed.
const DisplayDriver kTable[] = {
    {"window", true, FAKE("window", -2)},     // automatic, fails to open
    {"terminal", true, FAKE("terminal", 0)},  // automatic, opens
    {"png", false, FAKE("png", 0)},
    {"broken", false, FAKE("broken", -12)},
    {"silent", false, FAKE("silent", 0)},
};

const DisplayDriver kNoneAutomatic[] = {
    {"window", true, FAKE("window", -2)},
    {"png", false, FAKE("png", 0)},
};

// Clears the record first, so attempts holds only what the latest call opened. A null value stands
// for an unset variable.
platform::OpenedDisplay choose(const char* value, std::span<const DisplayDriver> table = kTable)
{
    attempts.clear();
    return platform::openDisplay(value, Frame(640, 480), table);
}

TEST(DriverChoice, UnsetOrEmptyTakesTheFirstAutomaticDriverThatOpens)
{
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        const auto opened = choose(value);
        EXPECT_NE(opened.display, nullptr);
        EXPECT_EQ(attempts, (std::vector<std::string>{"window:", "terminal:"}));
    }
}

// A driver with a way of its own to open for the automatic choice (one that
// gives up sooner) is opened that way there, and the usual way when named.
TEST(DriverChoice, TheAutomaticChoiceUsesADriversOwnAutomaticOpen)
{
    // The fourth member is the open function for the automatic choice. The two window fakes record
    // different names and give different results, so the attempts show which of them ran.
    const DisplayDriver table[] = {
        {"window", true, FAKE("window asked for", 0), FAKE("window chosen", -2)},
        {"terminal", true, FAKE("terminal", 0)},
    };
    EXPECT_NE(choose("", table).display, nullptr);
    EXPECT_EQ(attempts, (std::vector<std::string>{"window chosen:", "terminal:"}));
    EXPECT_NE(choose("window", table).display, nullptr);
    EXPECT_EQ(attempts, (std::vector<std::string>{"window asked for:"}));
}

TEST(DriverChoice, NoAutomaticDriverOpensMeansNoHardware)
{
    const auto opened = choose("", kNoneAutomatic);
    EXPECT_EQ(opened.display, nullptr);
    EXPECT_EQ(opened.error, kGraphNotDetected);
    EXPECT_EQ(attempts, (std::vector<std::string>{"window:"}));  // png is never chosen by itself
}

TEST(DriverChoice, ANamedDriverGetsWhatFollowsTheFirstColon)
{
    // Only the first colon separates: "png:a:b/c d" gives the driver png the argument "a:b/c d",
    // with the later colon and the space kept. A bare "png" and "png:" both give an empty
    // argument.
    const std::pair<const char*, const char*> cases[] = {
        {"png:out", "png:out"},
        {"png:a:b/c d", "png:a:b/c d"},
        {"png", "png:"},
        {"png:", "png:"},
        {"window", "window:"},
    };
    for (const auto& [value, attempt] : cases) {
        const auto opened = choose(value);
        // Comparing the whole list also shows that a named driver is the only one tried: window
        // fails here, yet terminal is not opened in its place.
        EXPECT_EQ(attempts, std::vector<std::string>{attempt}) << value;
    }
}

TEST(DriverChoice, ANamedDriverThatFailsGivesItsOwnCode)
{
    EXPECT_EQ(choose("broken").error, -12);
    EXPECT_EQ(choose("window").error, kGraphNotDetected);
}

// A driver whose shared library is missing fails with kGraphFileNotFound, and
// its row names the library: named, that is the error; chosen automatically,
// the next driver is tried.
TEST(DriverChoice, ANamedDriverWithoutItsLibraryNamesTheFile)
{
    const DisplayDriver table[] = {
        {"window", true, FAKE("window", kGraphFileNotFound), nullptr, "libwindow.so.2"},
        {"terminal", true, FAKE("terminal", 0)},
        {"broken", false, FAKE("broken", -12), nullptr, "libbroken.so.1"},
    };
    const auto named = choose("window", table);
    EXPECT_EQ(named.display, nullptr);
    EXPECT_EQ(named.error, kGraphFileNotFound);
    EXPECT_EQ(named.file, "libwindow.so.2");
    EXPECT_NE(choose("", table).display, nullptr);
    EXPECT_EQ(attempts, (std::vector<std::string>{"window:", "terminal:"}));
    // A row's file is named only for a file not found.
    const auto other = choose("broken", table);
    EXPECT_EQ(other.error, -12);
    EXPECT_EQ(other.file, "");
}

TEST(DriverChoice, UnknownNamesAreReportedPrintably)
{
    // Names must match exactly, in case and in spaces, and an empty name before a colon is unknown
    // rather than a request for the automatic choice. Unprintable characters are replaced byte by
    // byte, so the two bytes \xc3\xa9 give two question marks. The long name is cut after 40
    // characters and gets three dots.
    const std::pair<const char*, const char*> cases[] = {
        {"nosuch", "nosuch"},
        {"nosuch:png", "nosuch"},
        {"PNG", "PNG"},
        {":png", ""},
        {" png", " png"},
        {"bad\nname\x1b[31m", "bad?name?[31m"},
        {"\xc3\xa9", "??"},
        {"0123456789012345678901234567890123456789-and-more", "0123456789012345678901234567890123456789..."},
    };
    for (const auto& [value, file] : cases) {
        const auto opened = choose(value);
        EXPECT_EQ(opened.display, nullptr) << value;
        EXPECT_EQ(opened.error, kGraphFileNotFound) << value;
        EXPECT_EQ(opened.file, file) << value;
        // An unknown name opens nothing, not even an automatic driver as a fallback.
        EXPECT_TRUE(attempts.empty()) << value;
    }
}

}  // namespace
