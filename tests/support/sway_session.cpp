/*
 * Runs a headless sway as a child process, drives it through swaymsg and grim, and feeds keys to a
 * separate keyboard client. Starting goes in steps, each needing the one before: configuration,
 * launch, sockets, an answer over IPC and, if asked for, an X display. The first step that fails
 * leaves its reason in failure_ and ends the start. sway and its helper programs all go through
 * asUser, so they share one user. Progress is seen by polling files and folders with waitFor,
 * where an empty string means "not yet".
 */
#include "sway_session.h"

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "files.h"
#include "png_reader.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testing_support {

namespace {

bool underRoot() { return ::geteuid() == 0; }

// The first socket in the folder whose name starts so; empty if none.
std::string socketNamed(const fs::path& dir, const std::string& start)
{
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so a caller that polls can try again. The is_socket test passes over the lock
    // file that lies beside a Wayland socket.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        if (entry.is_socket(error) && entry.path().filename().string().rfind(start, 0) == 0)
            return entry.path().filename().string();
    return "";
}

// Waits until the check gives something, every 50 ms up to the limit.
std::string waitFor(std::chrono::seconds limit, const std::function<std::string()>& check)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The first check comes before any sleep, so a result already there costs no delay. The
    // deadline is looked at only between checks: a slow check can run past it.
    std::string found = check();
    while (found.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        found = check();
    }
    return found;
}

}  // namespace

std::string SwaySession::missingTool(bool xwayland)
{
    std::vector<std::string> tools = {"sway", "swaymsg", "grim"};
    if (xwayland)
        tools.push_back("Xwayland");
    if (underRoot())
        tools.push_back("setpriv");
    for (const std::string& tool : tools)
        if (findInPath(tool).empty())
            return tool;
    return "";
}

SwaySession::SwaySession(const fs::path& dir, bool xwayland, int width, int height)
    : dir_(dir), runtime_(dir / "runtime")
{
    failure_ = start(xwayland, width, height);
}

SwaySession::~SwaySession()
{
    // sway_ is empty when prepare failed, and then there is nothing to stop.
    if (sway_) {
        sway_->signal(SIGTERM);
        sway_->wait(5s);
    }
}

std::string SwaySession::start(bool xwayland, int width, int height)
{
    if (const std::string refused = prepare(xwayland, width, height); !refused.empty())
        return refused;
    // The headless backend needs no screen and pixman draws in software, so no graphics card is
    // needed either.
    sway_.emplace(asUser({findInPath("sway"), "-c", (dir_ / "sway.config").string()}),
                  std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_.string(), "HOME=" + runtime_.string(),
                                           "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                           "WLR_RENDERER=pixman", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                           "SWAYSOCK", "I3SOCK"},
                  dir_ / "sway.log");
    // Only the IPC socket is waited for. The Wayland socket is looked up once after it, so this
    // counts on its being there by then.
    const std::string ipc = waitFor(20s, [&] { return socketNamed(runtime_, "sway-ipc."); });
    wayland_ = socketNamed(runtime_, "wayland-");
    if (ipc.empty() || wayland_.empty())
        return "sway did not start: " + contentsOf(dir_ / "sway.log");
    socket_ = (runtime_ / ipc).string();
    // A socket file does not yet show that sway serves it, so it is asked until it answers.
    // socket_ must be set before, as message passes it on.
    if (waitFor(10s, [&] { return message({"-t", "get_outputs"}); }).empty())
        return "sway does not answer: " + contentsOf(dir_ / "sway.log");
    if (xwayland && (x_ = xwaylandDisplay()).empty())
        return "sway started no Xwayland: " + contentsOf(dir_ / "sway.log");
    return "";
}

// The runtime folder, the session user's alone, and the configuration: one
// output, no borders, Xwayland started with sway or never.
std::string SwaySession::prepare(bool xwayland, int width, int height)
{
    std::error_code error;
    fs::create_directory(runtime_, error);
    // sway will run as nobody and must create its sockets in the runtime folder, so the folder is
    // handed over.
    if (underRoot()) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            return "no user nobody to run the session as";
        // Execute permission alone lets nobody pass through dir_ to the runtime folder without
        // listing or writing in it.
        fs::permissions(dir_, fs::perms::others_exec, fs::perm_options::add, error);
    }
    writeFile(dir_ / "sway.config", "output HEADLESS-1 mode " + std::to_string(width) + "x" + std::to_string(height) +
                                        " position 0 0\ndefault_border none\ndefault_floating_border none\n"
                                        "xwayland " + (xwayland ? "force" : "disable") + "\n");
    return "";
}

// Where sway's Xwayland listens, as the environment sway gives its programs
// names it; empty if it names none.
std::string SwaySession::xwaylandDisplay() const
{
    const fs::path named = runtime_ / "display";
    // The shell's redirection creates the file before printenv fills it, and empty contents keep
    // the wait going.
    message({"exec", "printenv DISPLAY > " + named.string()});
    std::string display = waitFor(10s, [&] { return contentsOf(named); });
    // printenv ends its line with a newline, which must not get into DISPLAY: ":0\n" becomes ":0".
    display.erase(std::remove(display.begin(), display.end(), '\n'), display.end());
    return display;
}

std::vector<std::string> SwaySession::asUser(std::vector<std::string> argv) const
{
    // setpriv goes in front and starts the rest of the line as nobody; --clear-groups drops root's
    // supplementary groups too.
    if (underRoot())
        argv.insert(argv.begin(), {findInPath("setpriv"), "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    return argv;
}

std::vector<std::string> SwaySession::environment() const
{
    return {"XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=" + wayland_,
            x_.empty() ? "DISPLAY" : "DISPLAY=" + x_, "SWAYSOCK=" + socket_};
}

std::string SwaySession::tool(const std::vector<std::string>& argv) const
{
    // Every call uses the same two files, so calls must not overlap, and the output is read before
    // the next one.
    Child child(asUser(argv), environment(), dir_ / "tool.out", dir_ / "tool.err");
    const Ending ending = child.wait(10s);
    return ending.exited && ending.status == 0 ? contentsOf(dir_ / "tool.out") : "";
}

std::string SwaySession::message(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {findInPath("swaymsg"), "-s", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return tool(argv);
}

std::optional<platform::Frame> SwaySession::capture() const
{
    const fs::path shot = dir_ / "shot.png";
    std::error_code error;
    fs::remove(shot, error);
    // grim writes to standard output and the test saves the picture itself, since under root the
    // session's user may not create files in dir_.
    const std::string png = tool({findInPath("grim"), "-t", "png", "-"});
    writeFile(shot, png);
    return png.empty() ? std::nullopt : readFramePng(shot.string());
}

SessionKeyboard::SessionKeyboard(const SwaySession& session, const fs::path& dir) : out_(dir / "keyboard.out")
{
    int ends[2];
    // Close-on-exec keeps the test's end out of the programs it starts. A copy left open in the
    // client would keep it from ever seeing the end of its input.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        failure_ = "no socket pair for the keyboard's keys";
        return;
    }
    client_.emplace(session.asUser({VGADEMO_VIRTUAL_KEYBOARD_PATH}), session.environment(), out_,
                    dir / "keyboard.err", ends[1]);
    ::close(ends[1]);
    keys_ = ends[0];
    if (waitForAnswer(1) != "ready")
        failure_ = "no virtual keyboard: " + contentsOf(dir / "keyboard.err");
}

SessionKeyboard::~SessionKeyboard()
{
    if (keys_ >= 0)
        ::close(keys_);  // the end of its input: it takes its keyboard away and ends
    if (client_)
        client_->wait(5s);
}

std::string SessionKeyboard::type(const std::vector<std::string>& keys)
{
    std::string line;
    for (const std::string& key : keys)
        line += key + " ";
    // The last space becomes the end of the line: "space" and "shift+a" are sent as "space
    // shift+a\n". keys must hold at least one key, or there is no last character.
    line.back() = '\n';
    // If the client has ended, MSG_NOSIGNAL makes this an error to report instead of a SIGPIPE
    // that would kill the test.
    if (::send(keys_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "the keyboard is gone";
    const std::string answer = waitForAnswer(answers_ + 1);
    return answer == "ok" ? "" : "keys " + line + " not typed: " + answer;
}

// Waits until the client has answered count lines in all; the last of them.
std::string SessionKeyboard::waitForAnswer(std::size_t count)
{
    const std::string last = waitFor(10s, [&]() -> std::string {
        const std::string out = contentsOf(out_);
        // Counting newlines means that a line only half written is not taken for an answer.
        if (static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) < count)
            return "";
        std::istringstream lines(out);
        std::string line;
        for (std::size_t read = 0; read < count; ++read)
            std::getline(lines, line);
        // An empty line becomes "?", because waitFor would take an empty string for no answer yet.
        return line.empty() ? "?" : line;
    });
    // The count moves on after a timeout as well, so a late answer is not taken for that of the
    // next line.
    answers_ = count;
    return last;
}

}  // namespace testing_support
