#pragma once
// Setting an environment variable in the test process, on Linux and Windows.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testing_support {

inline void setEnvironment(const char* name, const char* value)
{
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

#ifndef _WIN32
// In a child about to run the program: its environment becomes env alone
// ("NAME=VALUE" each), but for the sanitizers' settings (ASAN_OPTIONS and the
// like), which are kept. What a terminal seems to be must not come from where
// the test runs.
inline void setOnlyEnvironment(const std::vector<std::string>& env)
{
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strstr(*e, "SAN_OPTIONS=") != nullptr)
            all.emplace_back(*e);
    ::clearenv();
    all.insert(all.end(), env.begin(), env.end());
    for (const std::string& e : all)
        if (const auto eq = e.find('='); eq != std::string::npos)
            ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
}
#endif

}  // namespace testing_support
