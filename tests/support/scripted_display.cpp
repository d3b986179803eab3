/*
 * Supplies the driver table for tests, with a display that takes its keys from script() and
 * records there what it is shown. Every such display shares that one object, so leftover keys,
 * frames and counts carry over until a test resets them.
 */
#include "scripted_display.h"

#include "platform/png/png_display.h"

namespace testing_support {

Script& script()
{
    static Script s;
    return s;
}

namespace {

class ScriptedDisplay final : public platform::Display {
public:
    ScriptedDisplay() { ++script().opened; }
    ~ScriptedDisplay() override { ++script().closed; }

    void show(const platform::Frame& frame) override { script().shown.push_back(frame); }

    platform::Key readKey() override
    {
        auto& keys = script().keys;
        // front() on an empty deque is undefined, so this check has to come first.
        if (keys.empty())
            return platform::Key::character(13);
        const platform::Key key = keys.front();
        keys.pop_front();
        return key;
    }
};

std::unique_ptr<platform::Display> openScripted(const std::string&, const platform::Frame&,
                                                std::int16_t&)
{
    return std::make_unique<ScriptedDisplay>();
}

constexpr platform::DisplayDriver kTestDrivers[] = {
    {"script", false, openScripted},
    {"png", false, platform::openPngDisplay},
};

}  // namespace

}  // namespace testing_support

std::span<const platform::DisplayDriver> platform::displayDrivers()
{
    return testing_support::kTestDrivers;
}
