#pragma once
// Processes that run beside a test until it waits for them (an X server, a
// terminal emulator, the demo in a window).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The program's full path from PATH; empty if it is not installed.
std::string findInPath(const std::string& name);

// How a process ended.
struct Ending {
    bool timedOut = false;
    bool exited = false;  // by exit, with status; else by the signal
    int status = -1;
    int signal = 0;
};

// A process of the test's own, in a process group of its own, running until
// waited for; when the object goes first, the whole group is killed. Its
// input is /dev/null, its output goes to files (standard error to out when err
// is empty), and it starts with default signal handling.
class Child {
public:
    // env: "NAME=value" sets, "NAME" alone removes. keepFd, if given, is passed as fd 3.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::filesystem::path& out, const std::filesystem::path& err = {}, int keepFd = -1);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    void signal(int number) const;
    pid_t pid() const { return pid_; }

    // Waits at most the given time; past it, the process group is killed.
    Ending wait(std::chrono::duration<double> limit);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace testing_support
