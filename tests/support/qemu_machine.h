#pragma once
// A QEMU machine as a test drives it: its human monitor on a Unix socket
// (screendump, sendkey) and a serial line on another, and a screendump read
// back as palette indices. Header-only.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/display.h"
#include "platform/palette.h"

namespace testing_support {

// A connection to a Unix socket that QEMU serves; not connected if it is not
// there within the limit.
inline int connectUnixSocket(const std::filesystem::path& path, std::chrono::duration<double> limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// QEMU's human monitor: a command, then its answer up to the next prompt.
class QemuMonitor {
public:
    explicit QemuMonitor(const std::filesystem::path& socketPath)
        : fd_(connectUnixSocket(socketPath, std::chrono::seconds(10)))
    {
        if (fd_ >= 0)
            answer();  // the greeting
    }
    ~QemuMonitor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QemuMonitor(const QemuMonitor&) = delete;
    QemuMonitor& operator=(const QemuMonitor&) = delete;
    bool connected() const { return fd_ >= 0; }

    std::string command(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return "";
        return answer();
    }

private:
    std::string answer()
    {
        std::string got;
        char buffer[4096];
        while (got.find("(qemu) ") == std::string::npos) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    int fd_ = -1;
};

// A serial line of the guest's, by lines.
class SerialLine {
public:
    SerialLine(const std::filesystem::path& socketPath, std::chrono::duration<double> limit)
        : fd_(connectUnixSocket(socketPath, limit))
    {
    }
    ~SerialLine()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    bool connected() const { return fd_ >= 0; }

    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            received_ += "(the serial line took no more)\n";
    }

    // The next line, without its end (and any CR); nullopt if none came within the limit.
    std::optional<std::string> line(std::chrono::duration<double> limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
                received_ += line + "\n";
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char bytes[4096];
            const ssize_t n = ::read(fd_, bytes, sizeof bytes);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(bytes, static_cast<std::size_t>(n));
        }
    }

    // What comes up to and with the marker; all that came if nothing more
    // comes within the limit (or, while bytes keep coming, in five times it).
    // A guest starved of CPU writes slowly but steadily; a stuck one stops.
    std::string bytesUntil(std::string_view marker, std::chrono::duration<double> limit)
    {
        const auto silence = std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
        const auto last = std::chrono::steady_clock::now() + 5 * silence;
        auto deadline = std::chrono::steady_clock::now() + silence;
        std::size_t end;
        while ((end = buffer_.find(marker)) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, last) - std::chrono::steady_clock::now());
            pollfd fd{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return std::exchange(buffer_, {});
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return std::exchange(buffer_, {});
            buffer_.append(chunk, static_cast<std::size_t>(n));
            deadline = std::chrono::steady_clock::now() + silence;
        }
        std::string got = buffer_.substr(0, end + marker.size());
        buffer_.erase(0, end + marker.size());
        return got;
    }

    // Every line read so far, for a failure's message.
    const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    std::string buffer_;
    std::string received_;
};

// A screendump (binary PPM) as palette indices. QEMU widens the VGA's 6-bit
// colour values its own way (42 to 168, 21 to 87), so each colour is taken as
// the palette's within 3 in every channel; nothing if one is not.
inline std::optional<platform::Frame> readScreendump(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    if (!(in >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255)
        return std::nullopt;
    in.get();
    std::string rgb(static_cast<std::size_t>(width) * height * 3, '\0');
    if (!in.read(rgb.data(), static_cast<std::streamsize>(rgb.size())))
        return std::nullopt;
    platform::Frame frame(width, height);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const auto near = [&](int channel, int value) {
            return std::abs(static_cast<unsigned char>(rgb[i * 3 + channel]) - value) <= 3;
        };
        const auto colour = std::find_if(platform::kPalette.begin(), platform::kPalette.end(), [&](platform::Rgb c) {
            return near(0, c.r) && near(1, c.g) && near(2, c.b);
        });
        if (colour == platform::kPalette.end())
            return std::nullopt;
        frame.pixels[i] = static_cast<std::uint8_t>(colour - platform::kPalette.begin());
    }
    return frame;
}

}  // namespace testing_support
