/*
 * Looks up one environment variable and returns a copy of its value, converted from wide
 * characters on Windows and taken as getenv gives it elsewhere.
 */
#include "platform/environment.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32

std::optional<std::string> environmentValue(const char* name)
{
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));  // names are ASCII
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr)
        return std::nullopt;
    const int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the closing NUL, so 1 means an empty value; a failed conversion (0) also
    // gives an empty string, not nullopt.
    if (n <= 1)
        return std::string();
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, -1, text.data(), n, nullptr, nullptr);
    text.pop_back();  // the closing NUL
    return text;
}

#else

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

#endif

}  // namespace platform
