#pragma once
// An X server of the test's own (Xvfb), and what a person does there through
// the X tools: xdotool finds a window and types into it, ImageMagick's import
// captures it. Then how a capture compares with one of the png driver's frames,
// and how the demo in a window is expected to end.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/display.h"
#include "platform/window_placement.h"

namespace testing_support {

// Xvfb on the first free display number, with one screen of the given
// geometry ("1280x1024x24"); its output goes to DIR/xvfb.log, the X tools'
// to DIR/tool.out and DIR/tool.err.
class VirtualScreen {
public:
    // The first of Xvfb, xdotool and import that is not installed; empty if all are.
    static std::string missingTool();

    VirtualScreen(const std::filesystem::path& dir, const std::string& geometry);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    const std::string& name() const { return name_; }  // ":N"; empty if it did not start

    // One of the X tools on this screen, bounded in time; its output, or empty if it failed.
    std::string tool(std::vector<std::string> argv) const;

    // Keys typed with xdotool into the window that has the focus, one after
    // the other.
    void press(const std::string& keys) const { press(std::vector<std::string>{keys}); }
    void press(const std::vector<std::string>& keys) const;

    // The id of a shown window titled exactly so, looked for every pause until
    // the limit; empty if none came.
    std::string findWindow(const std::string& title, std::chrono::duration<double> limit,
                           std::chrono::duration<double> pause) const;

    // The window captured with import, after the options given, into the file
    // given in the format given ("PNG24", "ppm"); an old file is removed first.
    void capture(const std::string& id, const std::string& format, const std::filesystem::path& file,
                 const std::vector<std::string>& options = {}) const;

private:
    std::filesystem::path dir_;
    std::optional<Child> server_;
    std::string name_;
};

// An X display that takes connections and never answers, as a stale SSH X
// forwarding does: a listening socket of the X server's name in Linux's
// abstract namespace (where Xlib looks first), never accepted from. Gone
// with the object, leaving no file behind.
class SilentXDisplay {
public:
    SilentXDisplay();
    ~SilentXDisplay();
    SilentXDisplay(const SilentXDisplay&) = delete;
    SilentXDisplay& operator=(const SilentXDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N"; empty if no socket could be made
    // Whether a client has connected (and waits for the answer) within the limit.
    bool waitForConnection(std::chrono::milliseconds limit) const;

private:
    int socket_ = -1;
    std::string name_;
};

// Whether some row (or some column) of the picture is lit from one end to the
// other: an axis left whole, whatever crosses it.
bool hasUnbrokenRow(const platform::Frame& picture);
bool hasUnbrokenColumn(const platform::Frame& picture);

// Why the picture seen does not show the frame scaled into the place given,
// black around it ("" when it does): the first pixel that differs.
std::string firstDifference(const platform::Frame& seen, const platform::Frame& frame, platform::Placement place);

// Checks every pause until the check finds no difference or the limit has
// passed; the last difference ("" once there is none).
std::string waitForNoDifference(std::chrono::duration<double> limit, std::chrono::duration<double> pause,
                                const std::function<std::string()>& check);

// Expects the demo to end by itself within the limit with the status given,
// having written nothing to its standard output (out); its standard error
// (err) is shown when the status differs.
void expectDemoExit(Child& demo, int status, std::chrono::duration<double> limit, const std::filesystem::path& out,
                    const std::filesystem::path& err);

}  // namespace testing_support
