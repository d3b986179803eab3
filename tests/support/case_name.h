#pragma once
// The name of a parameterised test's case, from the text that describes it.

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// GoogleTest allows only letters, digits and '_' in a case's name: every other
// character becomes '_'.
inline std::string caseName(std::string_view text)
{
    std::string name;
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace testing_support
