#pragma once
// A pseudo-terminal in place of standard input and output while the object
// lives, so the terminal driver opens on it as on a real terminal of a fixed
// size. A thread reads everything written to the terminal as fast as it comes
// and counts it, as a terminal that draws instantly would; it answers the
// terminal driver's queries with the replies given, if any: at once, or as a
// terminal over a slow link, after a delay.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

class PseudoTerminal {
public:
    // columns × rows cells, reported as pixelWidth × pixelHeight pixels;
    // replies are sent whenever the device attributes are asked for, after
    // replyDelay.
    PseudoTerminal(int columns, int rows, int pixelWidth, int pixelHeight,
                   std::string replies = "",
                   std::chrono::milliseconds replyDelay = std::chrono::milliseconds(0));
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Whether standard input and output are the pseudo-terminal; if not, why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The bytes written to the terminal since the last call, counted once the
    // reader has seen all of them; 0 if the terminal can no longer be read.
    std::uint64_t settle();

    // From the next replies on: once ending has been written to the terminal
    // after them, Enter is typed. upgradeTime then tells how long after the
    // replies that was; nullopt where it did not happen.
    void watchAfterReplies(std::string ending);
    std::optional<std::chrono::nanoseconds> upgradeTime();

    // Watches what is written for text; takeSeen tells whether it was
    // written since the last call (or since watchFor), counted as settle
    // counts, and starts over.
    void watchFor(std::string text);
    bool takeSeen();

private:
    void read();
    void watch(std::string_view read);  // with mutex_ held

    int master_ = -1;
    int slave_ = -1;
    int savedInput_ = -1;
    int savedOutput_ = -1;
    std::string error_;
    std::string replies_;
    std::chrono::milliseconds replyDelay_;
    std::thread reader_;

    std::mutex mutex_;
    std::condition_variable settled_;
    std::uint64_t bytes_ = 0;   // since the last settle, the marker excluded
    bool markerSeen_ = false;
    bool readerEnded_ = false;  // settle then waits no longer
    std::string ending_;        // watched for after the replies
    std::string afterReplies_;  // written since the replies, while watching
    std::optional<std::chrono::steady_clock::time_point> repliedAt_;
    std::optional<std::chrono::nanoseconds> upgrade_;
    std::string watched_;
    std::string watchedTail_;  // the last bytes read, one short of watched_
    bool watchedSeen_ = false;
};

// The environment a terminal benchmark runs in, while the object lives: TERM
// as given, and none of the variables that name a terminal program or a
// multiplexer, so the benchmark measures the same path wherever it is started
// (inside tmux, the kitty images would not be tried).
class FixedTerminalEnvironment {
public:
    explicit FixedTerminalEnvironment(const char* term);
    ~FixedTerminalEnvironment();
    FixedTerminalEnvironment(const FixedTerminalEnvironment&) = delete;
    FixedTerminalEnvironment& operator=(const FixedTerminalEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace bench
