#pragma once
// Runs a program as a user would, with a time limit, capturing its output.

#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
    int exitStatus = -1;  // the status, or 128 + signal if killed by one
    bool timedOut = false;
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs argv[0] with the given environment changes ("NAME=value" sets, "NAME"
// alone removes). Standard input is a pipe that stays open and silent, so a
// program that waits for a key runs into the time limit.
// For a forked child: applies the environment changes as runProgram does and
// executes argv[0]; exits with 127 if it cannot.
[[noreturn]] void execWithEnvironment(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env);

RunResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     double timeoutSeconds = 20);

}  // namespace testing_support
