#pragma once
// A pseudo-terminal in place of standard input and output while the object
// lives, so the terminal driver opens on it as on a real terminal of a fixed
// size. A thread reads everything written to the terminal as fast as it comes
// and counts it, as a terminal that draws instantly would; it answers the
// terminal driver's queries at once with the replies given, if any.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace bench {

class PseudoTerminal {
public:
    // columns × rows cells, reported as pixelWidth × pixelHeight pixels;
    // replies are sent whenever the device attributes are asked for.
    PseudoTerminal(int columns, int rows, int pixelWidth, int pixelHeight,
                   std::string replies = "");
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Whether standard input and output are the pseudo-terminal; if not, why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The bytes written to the terminal since the last call, counted once the
    // reader has seen all of them; 0 if the terminal can no longer be read.
    std::uint64_t settle();

private:
    void read();

    int master_ = -1;
    int slave_ = -1;
    int savedInput_ = -1;
    int savedOutput_ = -1;
    std::string error_;
    std::string replies_;
    std::thread reader_;

    std::mutex mutex_;
    std::condition_variable settled_;
    std::uint64_t bytes_ = 0;   // since the last settle, the marker excluded
    bool markerSeen_ = false;
    bool readerEnded_ = false;  // settle then waits no longer
};

}  // namespace bench
