// Start to the first picture on a Linux console, in QEMU (TCG) on Debian's
// own kernel with the bochs DRM module, as the console tests boot it
// (tests/console/make-console-image): the demo with VGADEMO_DRIVER unset
// against drm_first_picture, a plain C program with libdrm that sets the same
// mode and fills one dumb buffer. Each run is timed from the host's word to
// the guest to the first screendump that shows the picture whole (the demo's
// last point of "Sin", (574, 239), light red; the floor's first pixel blue);
// screendumps are taken one after the other, a few milliseconds apart.
//
//   build/console_first_picture [RUNS]     default 10 runs of each

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "qemu_machine.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double screendumpMs = 0;  // the sum over all runs of the time between screendumps

struct Program {
    const char* name;    // in the guest's /bin
    const char* endKey;  // what ends it once its picture is there
    int x, y, colour;    // the pixel that is last to show its picture
};

std::optional<double> milliseconds(testing_support::QemuMonitor& monitor, const fs::path& shot, const Program& program,
                                   testing_support::SerialLine& line)
{
    if (line.line(120s) != "READY")
        return std::nullopt;
    const auto start = Clock::now();
    line.send("go");
    for (int shots = 1; Clock::now() - start < 60s; ++shots) {
        fs::remove(shot);
        monitor.command("screendump " + shot.string());
        const auto seen = testing_support::readScreendump(shot);
        if (seen && seen->width == 640 && seen->height == 480 && seen->at(program.x, program.y) == program.colour) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            screendumpMs += ms / shots;
            monitor.command(std::string("sendkey ") + program.endKey);
            while (auto got = line.line(60s))
                if (*got == "END")
                    return ms;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// RUNS runs of the program in one boot; empty if the guest failed.
std::vector<double> measure(const Program& program, int runs)
{
    const testing_support::ScratchDir scratch("console-bench");
    testing_support::Child image({VGADEMO_CONSOLE_IMAGE, scratch.string(), VGADEMO_PATH, "--with", FLOOR_PATH}, {},
                                 scratch / "image.log");
    if (const auto made = image.wait(600s); !made.exited || made.status != 0) {
        std::fprintf(stderr, "%s", testing_support::contentsOf(scratch / "image.log").c_str());
        return {};
    }
    const std::string append = "console=ttyS0 rdinit=/init panic=-1 vgademo.modules=bochs vgademo.program=" +
                               std::string(program.name) + " vgademo.runs=" + std::to_string(runs);
    testing_support::Child qemu({testing_support::findInPath("qemu-system-x86_64"), "-nodefaults", "-accel", "tcg", "-m",
                                 "512", "-vga", "std", "-display", "none", "-no-reboot", "-kernel",
                                 (scratch / "vmlinuz").string(), "-initrd", (scratch / "initrd.img").string(), "-append",
                                 append, "-serial", "null", "-chardev",
                                 "socket,id=line,path=" + (scratch / "serial").string() + ",server=on,wait=on",
                                 "-serial", "chardev:line", "-monitor",
                                 "unix:" + (scratch / "monitor").string() + ",server,nowait"},
                                {}, scratch / "qemu.out");
    testing_support::SerialLine line(scratch / "serial", 20s);
    testing_support::QemuMonitor monitor(scratch / "monitor");
    std::vector<double> times;
    for (int run = 0; run < runs && line.connected() && monitor.connected(); ++run) {
        const std::optional<double> ms = milliseconds(monitor, scratch / "shot.ppm", program, line);
        if (!ms)
            break;
        times.push_back(*ms);
    }
    line.send("done");
    qemu.wait(30s);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const Program demo{"vgademo", "ctrl-c", 574, 239, 12};
    const Program floor{"drm_first_picture", "ret", 0, 0, 1};
    double medians[2] = {};
    int i = 0;
    for (const Program& program : {demo, floor}) {
        const std::vector<double> times = measure(program, runs);
        if (times.size() != static_cast<std::size_t>(runs)) {
            std::fprintf(stderr, "console_first_picture: %s: %zu of %d runs showed their picture\n", program.name,
                         times.size(), runs);
            return 1;
        }
        medians[i++] = median(times);
        std::printf("%-18s fastest %6.0f ms  median %6.0f ms  slowest %6.0f ms\n", program.name,
                    *std::min_element(times.begin(), times.end()), median(times),
                    *std::max_element(times.begin(), times.end()));
    }
    std::printf("ratio of the medians, vgademo / drm_first_picture: %.2f\n", medians[0] / medians[1]);
    std::printf("a screendump every %.0f ms on average\n", screendumpMs / (2 * runs));
    return 0;
}
