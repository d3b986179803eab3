// The choice of a display driver from the value of VGADEMO_DRIVER.
//
// VGADEMO_DRIVER names one driver, optionally with an argument after a colon
// ("png:out"). Unset or empty, the drivers that show the screen to a person are
// tried in table order and the first that opens is used.

#include <string_view>

#include "platform/display.h"
#include "platform/graphics.h"

namespace platform {

namespace {

// A name fit to be printed in one error line: printable ASCII only, and short.
std::string printableName(std::string_view name)
{
    constexpr std::size_t kMaxLength = 40;
    std::string out;
    for (const char c : name.substr(0, kMaxLength))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (name.size() > kMaxLength)
        out += "...";
    return out;
}

}  // namespace

OpenedDisplay openDisplay(const char* choice, const Frame& frame,
                          std::span<const DisplayDriver> drivers)
{
    OpenedDisplay result;
    const std::string_view value = choice != nullptr ? choice : "";

    if (value.empty()) {
        for (const DisplayDriver& driver : drivers) {
            if (!driver.automatic)
                continue;
            std::int16_t error = kGraphOk;
            const OpenDisplayFn open = driver.openAutomatically != nullptr ? driver.openAutomatically : driver.open;
            result.display = open("", frame, error);
            if (result.display)
                return result;
        }
        result.error = kGraphNotDetected;
        return result;
    }

    const std::size_t colon = value.find(':');
    const std::string_view name = value.substr(0, colon);
    const std::string arg{colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1)};
    for (const DisplayDriver& driver : drivers) {
        if (name != driver.name)
            continue;
        result.error = kGraphOk;
        result.display = driver.open(arg, frame, result.error);
        if (!result.display && result.error == kGraphOk)
            result.error = kGraphNotDetected;
        if (result.error == kGraphFileNotFound && driver.file != nullptr)
            result.file = driver.file;
        return result;
    }
    result.error = kGraphFileNotFound;
    result.file = printableName(name);
    return result;
}

}  // namespace platform
