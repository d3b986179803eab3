/*
 * Starts a program beside the test in a process group of its own and sees to its end. The
 * constructor forks: the parent keeps the pid, while the child sets up group, files and signals
 * and becomes the program through execWithEnvironment. wait polls for the end and sets ended_,
 * which tells the destructor that the pid is already reaped and must not be signalled again.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "files.h"
#include "process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testing_support {

std::string findInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (const fs::path candidate = fs::path(dir) / name; ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    return "";
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const fs::path& out, const fs::path& err, int keepFd)
{
    pid_ = ::fork();
    if (pid_ > 0) {
        ::setpgid(pid_, pid_);  // here too, so the group exists whichever runs first
        return;
    }
    if (pid_ < 0)
        return;
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = err.empty() ? o : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0)
        ::_exit(127);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (keepFd >= 0)
        ::dup2(keepFd, 3);  // dup2 leaves fd 3 open across exec
    ::signal(SIGINT, SIG_DFL);
    // The signal mask survives exec, so signals blocked in the test would otherwise stay blocked
    // in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    execWithEnvironment(argv, env);
}

Child::~Child()
{
    // The negative pid addresses the whole group, so helpers still in it die too; waitpid then
    // reaps the child.
    if (pid_ > 0 && !ended_) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Child::signal(int number) const
{
    ::kill(pid_, number);
}

Ending Child::wait(std::chrono::duration<double> limit)
{
    Ending ending;
    if (pid_ <= 0)
        return ending;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, 0 means still running.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ending.timedOut = true;
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ended_ = true;
    ending.exited = WIFEXITED(status);
    // An exit with 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and signal 9.
    ending.status = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ending;
}

}  // namespace testing_support
