#include "pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <utility>

namespace bench {

namespace {

// Written after what is to be counted: an APC string the terminal driver never
// writes, so its arrival means everything before it has been read.
constexpr std::string_view kMarker = "\033_vgademo-bench-settle\033\\";
// The query every terminal answers, which the driver sends last.
constexpr std::string_view kAttributesQuery = "\033[c";

std::string failure(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PseudoTerminal::PseudoTerminal(int columns, int rows, int pixelWidth, int pixelHeight,
                               std::string replies, std::chrono::milliseconds replyDelay)
    : replies_(std::move(replies)), replyDelay_(replyDelay)
{
    // Raw from the start: no output processing changes the bytes counted.
    termios modes{};
    ::cfmakeraw(&modes);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    if (::openpty(&master_, &slave_, nullptr, &modes, &size) != 0) {
        error_ = failure("openpty");
        return;
    }
    reader_ = std::thread(&PseudoTerminal::read, this);

    // What the benchmark library has printed so far goes out before the switch.
    std::cout.flush();
    std::fflush(stdout);
    savedInput_ = ::dup(STDIN_FILENO);
    savedOutput_ = ::dup(STDOUT_FILENO);
    if (savedInput_ < 0 || savedOutput_ < 0 || ::dup2(slave_, STDIN_FILENO) < 0 ||
        ::dup2(slave_, STDOUT_FILENO) < 0)
        error_ = failure("dup2");
}

PseudoTerminal::~PseudoTerminal()
{
    if (savedInput_ >= 0) {
        ::dup2(savedInput_, STDIN_FILENO);
        ::close(savedInput_);
    }
    if (savedOutput_ >= 0) {
        ::dup2(savedOutput_, STDOUT_FILENO);
        ::close(savedOutput_);
    }
    // With the last descriptor of the terminal closed, reading it fails and
    // the reader ends.
    if (slave_ >= 0)
        ::close(slave_);
    if (reader_.joinable())
        reader_.join();
    if (master_ >= 0)
        ::close(master_);
}

std::uint64_t PseudoTerminal::settle()
{
    std::size_t written = 0;
    while (written < kMarker.size()) {
        const ssize_t n = ::write(slave_, kMarker.data() + written, kMarker.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        written += static_cast<std::size_t>(n);
    }
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return markerSeen_ || readerEnded_; });
    if (!markerSeen_)
        return 0;
    markerSeen_ = false;
    const std::uint64_t bytes = bytes_;
    bytes_ = 0;
    return bytes;
}

void PseudoTerminal::watchAfterReplies(std::string ending)
{
    const std::lock_guard lock(mutex_);
    ending_ = std::move(ending);
    afterReplies_.clear();
    repliedAt_.reset();
    upgrade_.reset();
}

std::optional<std::chrono::nanoseconds> PseudoTerminal::upgradeTime()
{
    const std::lock_guard lock(mutex_);
    return upgrade_;
}

void PseudoTerminal::watchFor(std::string text)
{
    const std::lock_guard lock(mutex_);
    watched_ = std::move(text);
    watchedTail_.clear();
    watchedSeen_ = false;
}

bool PseudoTerminal::takeSeen()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(watchedSeen_, false);
}

// Looks for the watched text in what was just read, and in its join with
// what came before.
void PseudoTerminal::watch(std::string_view read)
{
    if (watched_.empty())
        return;
    watchedTail_.append(read);
    if (watchedTail_.find(watched_) != std::string::npos)
        watchedSeen_ = true;
    const std::size_t keep = watched_.size() - 1;
    if (watchedTail_.size() > keep)
        watchedTail_.erase(0, watchedTail_.size() - keep);
}

FixedTerminalEnvironment::FixedTerminalEnvironment(const char* term)
{
    for (const char* name : {"TERM", "TERM_PROGRAM", "COLORTERM", "TMUX", "STY"}) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    ::setenv("TERM", term, 1);
}

FixedTerminalEnvironment::~FixedTerminalEnvironment()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

// Counts everything read; the marker, which only ever ends a stretch of
// output, is taken off the count and reported to settle. Replies go out
// replyDelay_ after the device attributes were asked for.
void PseudoTerminal::read()
{
    using Clock = std::chrono::steady_clock;
    std::string tail;  // the last bytes read, long enough to hold the marker
    std::optional<Clock::time_point> replyDue;
    char buffer[65536];
    for (;;) {
        if (replyDue && Clock::now() >= *replyDue) {
            replyDue.reset();
            [[maybe_unused]] const ssize_t w = ::write(master_, replies_.data(), replies_.size());
            const std::lock_guard lock(mutex_);
            repliedAt_ = Clock::now();
        }
        int timeout = -1;
        if (replyDue)
            timeout = static_cast<int>(std::max<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(*replyDue - Clock::now()).count(), 0));
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        tail.append(buffer, static_cast<std::size_t>(n));
        if (!replies_.empty() && tail.find(kAttributesQuery) != std::string::npos) {
            replyDue = Clock::now() + replyDelay_;
            tail.erase(0, tail.find(kAttributesQuery) + kAttributesQuery.size());
        }
        const std::lock_guard lock(mutex_);
        if (repliedAt_ && !ending_.empty() && !upgrade_) {
            afterReplies_.append(buffer, static_cast<std::size_t>(n));
            if (afterReplies_.find(ending_) != std::string::npos) {
                upgrade_ = Clock::now() - *repliedAt_;
                afterReplies_.clear();
                [[maybe_unused]] const ssize_t w = ::write(master_, "\r", 1);
            }
        }
        watch(std::string_view(buffer, static_cast<std::size_t>(n)));
        bytes_ += static_cast<std::uint64_t>(n);
        if (tail.ends_with(kMarker)) {
            bytes_ -= kMarker.size();
            markerSeen_ = true;
            tail.clear();
            settled_.notify_one();
        } else if (tail.size() > kMarker.size()) {
            tail.erase(0, tail.size() - kMarker.size());
        }
    }
    const std::lock_guard lock(mutex_);
    readerEnded_ = true;
    settled_.notify_one();
}

}  // namespace bench
