// Gives the driver choice any VGADEMO_DRIVER value, against a table of fakes under
// the real names, and checks that it opens the driver the value names (with
// what follows the first colon) or fails with a clean code whose message is
// one printable line; then the same value through initgraph.
//
// Input: a byte saying which fakes open and which of the failing ones leave
// no code, a byte whose bit 0 makes the value unset, then the value (up to the
// first NUL, as an environment variable holds it).

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "platform/display.h"
#include "platform/graphics.h"

using platform::DisplayDriver;
using platform::Frame;

namespace {

struct Fake {
    const char* name;
    bool automatic;
    std::int16_t failure;  // the code it gives when it does not open
};

constexpr Fake kFakes[] = {
    {"window", true, kGraphNotDetected},
    {"terminal", true, kGraphInvalidMode},
    {"png", false, kGraphIoError},
};
constexpr std::size_t kCount = std::size(kFakes);

// How the fakes behave for this input, and what was asked of them.
struct Behaviour {
    std::uint8_t opens = 0;       // bit i: fake i opens
    std::uint8_t leavesZero = 0;  // bit i: fake i fails without setting a code
    std::vector<std::pair<std::size_t, std::string>> attempts;
    int live = 0;  // displays open now
} behaviour;

class FakeDisplay final : public platform::Display {
public:
    FakeDisplay() { ++behaviour.live; }
    ~FakeDisplay() override { --behaviour.live; }
    void show(const Frame&) override {}
    platform::Key readKey() override { return platform::Key::character(13); }
};

template <std::size_t kIndex>
std::unique_ptr<platform::Display> openFake(const std::string& arg, const Frame& frame, std::int16_t& error)
{
    FUZZ_CHECK(frame.width == 640 && frame.height == 480);
    behaviour.attempts.emplace_back(kIndex, arg);
    if (behaviour.opens >> kIndex & 1) {
        error = kGraphOk;
        return std::make_unique<FakeDisplay>();
    }
    if (!(behaviour.leavesZero >> kIndex & 1))
        error = kFakes[kIndex].failure;
    return nullptr;
}

constexpr DisplayDriver kTable[] = {
    {kFakes[0].name, kFakes[0].automatic, openFake<0>},
    {kFakes[1].name, kFakes[1].automatic, openFake<1>},
    {kFakes[2].name, kFakes[2].automatic, openFake<2>},
};

struct Expected {
    std::vector<std::pair<std::size_t, std::string>> attempts;
    bool opened = false;
    std::int16_t error = kGraphOk;
};

// What the choice should do, worked out independently of how it does it.
Expected expect(const std::optional<std::string>& value)
{
    Expected e;
    if (!value || value->empty()) {
        for (std::size_t i = 0; i < kCount && !e.opened; ++i) {
            if (!kFakes[i].automatic)
                continue;
            e.attempts.emplace_back(i, "");
            e.opened = behaviour.opens >> i & 1;
        }
        e.error = e.opened ? kGraphOk : kGraphNotDetected;
        return e;
    }
    const std::size_t colon = value->find(':');
    const std::string name = value->substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : value->substr(colon + 1);
    for (std::size_t i = 0; i < kCount; ++i) {
        if (name != kFakes[i].name)
            continue;
        e.attempts.emplace_back(i, arg);
        e.opened = behaviour.opens >> i & 1;
        e.error = e.opened                      ? kGraphOk
                  : behaviour.leavesZero >> i & 1 ? kGraphNotDetected
                                                  : kFakes[i].failure;
        return e;
    }
    e.error = kGraphFileNotFound;
    return e;
}

bool isPrintable(std::string_view s)
{
    for (const char c : s)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

void checkOpened(const platform::OpenedDisplay& got, const Expected& want,
                 const std::optional<std::string>& value)
{
    FUZZ_CHECK(behaviour.attempts == want.attempts);
    FUZZ_CHECK((got.display != nullptr) == want.opened);
    FUZZ_CHECK(got.error == want.error);
    if (got.error != kGraphFileNotFound) {
        FUZZ_CHECK(got.file.empty());
        return;
    }
    // The unknown name, made fit for one short line.
    FUZZ_CHECK(got.file.size() <= 43 && isPrintable(got.file));
    const std::string name = value->substr(0, value->find(':'));
    if (name.size() <= 40 && isPrintable(name))
        FUZZ_CHECK(got.file == name);
}

void checkInitgraph(const std::optional<std::string>& value, const platform::OpenedDisplay& direct)
{
    if (value)
        ::setenv("VGADEMO_DRIVER", value->c_str(), 1);
    else
        ::unsetenv("VGADEMO_DRIVER");
    behaviour.attempts.clear();
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    const std::int16_t code = graphresult();
    FUZZ_CHECK(code == direct.error);
    FUZZ_CHECK(behaviour.live == (code == kGraphOk ? 1 : 0));
    FUZZ_CHECK(getmaxx() == (code == kGraphOk ? 639 : -1));

    const std::string message = grapherrormsg(code);
    FUZZ_CHECK(fuzzing::isOnePrintableLine(message, 80));
    if (code == kGraphFileNotFound)
        FUZZ_CHECK(message == "Device driver file not found (" + direct.file + ")");
    closegraph();
    FUZZ_CHECK(behaviour.live == 0);
}

}  // namespace

std::span<const DisplayDriver> platform::displayDrivers()
{
    return kTable;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::Input in(data, size);
    const std::uint8_t fakes = in.byte();
    behaviour.opens = fakes & 7;
    behaviour.leavesZero = fakes >> 3 & 7;
    const bool unset = in.byte() & 1;
    std::string rest = in.rest();
    rest.resize(std::min(rest.find('\0'), rest.size()));
    const std::optional<std::string> value = unset ? std::nullopt : std::optional{rest};

    behaviour.attempts.clear();
    const Expected want = expect(value);
    platform::OpenedDisplay got =
        platform::openDisplay(value ? value->c_str() : nullptr, Frame(640, 480), kTable);
    checkOpened(got, want, value);
    got.display.reset();
    FUZZ_CHECK(behaviour.live == 0);
    checkInitgraph(value, got);
    return 0;
}
