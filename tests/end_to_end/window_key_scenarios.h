#pragma once
// The window key scenarios (window_key_scenarios.cpp), parameterised by the
// kind of window. A test program instantiates them with its windows:
//   INSTANTIATE_TEST_SUITE_P(Sdl, WindowKeyScenarios, ::testing::Values(kind),
//                            windowKindName);

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "demo_window.h"

class WindowKeyScenarios : public ::testing::TestWithParam<testing_support::WindowKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    const platform::Frame& sin() const { return (*frames_)[0]; }
    const platform::Frame& cos() const { return (*frames_)[1]; }
    const platform::Frame& lines() const { return (*frames_)[2]; }

    std::unique_ptr<testing_support::DemoWindow> window_;
    const std::vector<platform::Frame>* frames_ = nullptr;
};

inline std::string windowKindName(const ::testing::TestParamInfo<testing_support::WindowKind>& info)
{
    return info.param.name;
}

namespace testing_support {
inline void PrintTo(const WindowKind& kind, std::ostream* os) { *os << kind.name; }
}  // namespace testing_support
