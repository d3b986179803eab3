#pragma once
// Setting an environment variable in the test process, on Linux and Windows.

#include <cstdlib>

namespace testing_support {

inline void setEnvironment(const char* name, const char* value)
{
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

}  // namespace testing_support
