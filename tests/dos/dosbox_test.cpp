// VGADEMO.COM in DOSBox, as a person runs it: on an X server of the test's
// own (Xvfb), keys typed with xdotool, the window captured with import and
// compared pixel by pixel with the Linux program's frames. A batch file runs
// the program with its output into a file and records its errorlevel and the
// video mode before and after it (VIDMODE.COM).

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "dos_test_support.h"
#include "files.h"
#include "png_reader.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dos_testing::dosBuild;
using dos_testing::linuxFrame;
using testing_support::Child;
using testing_support::contentsOf;
using testing_support::Ending;
using testing_support::readFramePng;
using testing_support::VirtualScreen;

namespace {

// Batch lines that write "WORD VALUE" into FILE if the errorlevel is VALUE,
// else "other". An IF with a false condition still truncates its file in
// DOSBox, so each case jumps to a line of its own.
std::string recordErrorlevel(const std::string& file, const std::string& word, int value)
{
    const std::string label = file.substr(0, file.find('.'));
    return "if errorlevel " + std::to_string(value + 1) + " goto " + label + "X\n" +
           (value > 0 ? "if not errorlevel " + std::to_string(value) + " goto " + label + "X\n" : "") +
           "echo " + word + " " + std::to_string(value) + " >" + file + "\n"
           "goto " + label + "Y\n"
           ":" + label + "X\n"
           "echo other >" + file + "\n"
           ":" + label + "Y\n";
}

// The settings DOSBox runs with. svga_s3, not vgaonly, whose colours come out
// truncated; a fixed speed, so a run takes the same time on a loaded machine.
// The batch file sets 50 lines first if asked (LINES50.COM), records the
// video mode and the text rows before and after the program (VIDMODE.COM,
// ROWS.COM) and the program's errorlevel, and ends DOSBox.
std::string configuration(const std::string& machine, const fs::path& drive, int expectedStatus, int rows)
{
    return "[sdl]\noutput=surface\nfullscreen=false\nautolock=false\n"
           "[dosbox]\nmachine=" + machine + "\n"
           "[render]\nscaler=none\naspect=false\nframeskip=0\n"
           "[cpu]\ncore=normal\ncycles=fixed 100000\n"
           "[mixer]\nnosound=true\n"
           "[speaker]\npcspeaker=false\n"
           "[autoexec]\n"
           "mount c \"" + drive.string() + "\"\n"
           "c:\n" +
           (rows == 50 ? "LINES50\n" : "") +
           "ROWS\n" +
           recordErrorlevel("ROWSBEF.TXT", "rows", rows) +
           "VIDMODE\n" +
           recordErrorlevel("BEFORE.TXT", "mode", 3) +
           "VGADEMO > OUT.TXT\n" +
           recordErrorlevel("STATUS.TXT", "status", expectedStatus) +
           "VIDMODE\n" +
           recordErrorlevel("AFTER.TXT", "mode", 3) +
           "ROWS\n" +
           recordErrorlevel("ROWSAFT.TXT", "rows", rows) +
           "exit\n";
}

// What the batch file wrote into a file: its first word and number.
std::string recorded(const fs::path& file)
{
    std::istringstream in(contentsOf(file));
    std::string word, number;
    in >> word >> number;
    return number.empty() ? word : word + " " + number;
}

class DosBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        VGADEMO_REQUIRE("VGADEMO.COM", "dosbox", "Xvfb", "xdotool", "import");
        drive_ = scratch_.path() / "drive";
        fs::create_directories(drive_);
        fs::copy_file(dosBuild("VGADEMO.COM"), drive_ / "VGADEMO.COM");
        for (const char* program : {"VIDMODE.COM", "ROWS.COM", "LINES50.COM"})
            fs::copy_file(dosBuild(program), drive_ / program);
        screen_.emplace(scratch_.path(), "1024x768x24");
        ASSERT_FALSE(screen_->name().empty()) << contentsOf(scratch_.path() / "xvfb.log");
    }

    // Starts DOSBox; it runs the batch file and ends when the program has.
    void start(const std::string& machine, int expectedStatus, int rows = 25)
    {
        const fs::path conf = scratch_.path() / "dosbox.conf";
        std::ofstream(conf) << configuration(machine, drive_, expectedStatus, rows);
        // HOME keeps DOSBox's own files in the scratch folder.
        dosbox_.emplace(std::vector<std::string>{testing_support::findInPath("dosbox"), "-conf", conf.string(),
                                                 "-noconsole"},
                        std::vector<std::string>{"DISPLAY=" + screen_->name(), "HOME=" + scratch_.path().string(),
                                                 "SDL_AUDIODRIVER=dummy"},
                        scratch_.path() / "dosbox.out");
    }

    std::string findWindow()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string id;
        while (id.empty() && std::chrono::steady_clock::now() < deadline) {
            std::istringstream(screen_->tool({"xdotool", "search", "--onlyvisible", "--name", "^DOSBox"})) >> id;
            if (id.empty())
                std::this_thread::sleep_for(50ms);
        }
        if (!id.empty())
            screen_->tool({"xdotool", "windowfocus", "--sync", id});
        return id;
    }

    // Waits until the window shows the frame in every pixel; the last difference if it never does.
    std::string waitForScreen(const std::string& id, int n)
    {
        const platform::Frame& frame = linuxFrame(n);
        const fs::path shot = scratch_.path() / "shot.png";
        return testing_support::waitForNoDifference(20s, 30ms, [&]() -> std::string {
            screen_->capture(id, "PNG24", shot);
            const auto seen = readFramePng(shot.string());
            if (!seen)
                return "no capture in the palette's colours";
            if (seen->width != 640 || seen->height != 480)
                return "the window is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
            return testing_support::firstDifference(*seen, frame, {0, 0, 640, 480});
        });
    }

    void press(const std::string& key) { screen_->press(key); }

    // DOSBox ends by itself once the batch file is done.
    void expectEnd()
    {
        const Ending ending = dosbox_->wait(20s);
        EXPECT_FALSE(ending.timedOut);
        EXPECT_TRUE(ending.exited && ending.status == 0) << contentsOf(scratch_.path() / "dosbox.out");
    }

    std::string file(const std::string& name) const { return contentsOf(drive_ / name); }
    std::string record(const std::string& name) const { return recorded(drive_ / name); }

    testing_support::ScratchDir scratch_{"dosbox"};
    fs::path drive_;
    std::optional<VirtualScreen> screen_;
    std::optional<Child> dosbox_;
};

TEST_F(DosBox, ShowsTheLinuxFramesOneKeyEachAndLeavesTheTextModeItFound)
{
    start("svga_s3", 0);
    const std::string id = findWindow();
    ASSERT_FALSE(id.empty()) << "no DOSBox window";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(waitForScreen(id, n), "");
        press(n == 2 ? "a" : "space");
    }
    expectEnd();
    EXPECT_EQ(file("OUT.TXT"), "");
    EXPECT_EQ(record("STATUS.TXT"), "status 0");
    EXPECT_EQ(record("BEFORE.TXT"), "mode 3");
    EXPECT_EQ(record("AFTER.TXT"), "mode 3");
    EXPECT_EQ(record("ROWSAFT.TXT"), "rows 25");
}

// Started in 50 lines (mode 3 with the 8 x 8 font), the program leaves 50
// lines; the QEMU tests compare the whole text screen.
TEST_F(DosBox, StartedInFiftyLinesLeavesFiftyLines)
{
    start("svga_s3", 0, 50);
    const std::string id = findWindow();
    ASSERT_FALSE(id.empty()) << "no DOSBox window";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(waitForScreen(id, n), "");
        press("space");
    }
    expectEnd();
    EXPECT_EQ(record("STATUS.TXT"), "status 0");
    EXPECT_EQ(record("ROWSBEF.TXT"), "rows 50");
    EXPECT_EQ(record("AFTER.TXT"), "mode 3");
    EXPECT_EQ(record("ROWSAFT.TXT"), "rows 50");
}

// An arrow key gives two codes, 0 and its scan code: the first screen's key
// read and the second's.
TEST_F(DosBox, RightOnTheFirstScreenLeadsToLines)
{
    start("svga_s3", 0);
    const std::string id = findWindow();
    ASSERT_FALSE(id.empty()) << "no DOSBox window";
    ASSERT_EQ(waitForScreen(id, 1), "");
    press("Right");
    ASSERT_EQ(waitForScreen(id, 3), "");
    press("Return");
    expectEnd();
    EXPECT_EQ(record("STATUS.TXT"), "status 0");
    EXPECT_EQ(record("AFTER.TXT"), "mode 3");
}

// The README's command, in DOSBox as it comes (no configuration of its own)
// from the folder that holds the program: the speed it sets, and each
// screen at once.
TEST_F(DosBox, TheReadmeCommandRunsTheDemoAtTheSpeedItSets)
{
    const std::string command = "cd '" + drive_.string() + "' && exec dosbox -c \"config -set cpu cycles=fixed 100000\" "
                                "-c \"mount c .\" -c \"c:\" -c \"vgademo\"";
    dosbox_.emplace(std::vector<std::string>{"/bin/sh", "-c", command},
                    std::vector<std::string>{"DISPLAY=" + screen_->name(), "HOME=" + scratch_.path().string(),
                                             "SDL_AUDIODRIVER=dummy"},
                    scratch_.path() / "dosbox.out");
    const std::string id = findWindow();
    ASSERT_FALSE(id.empty()) << "no DOSBox window";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(waitForScreen(id, n), "");
        EXPECT_NE(screen_->tool({"xdotool", "getwindowname", id}).find("100000 cycles"), std::string::npos);
        press("space");
    }
    dosbox_->wait(0s);  // DOSBox stays at its prompt
}

// Ctrl-C ends the program as it does elsewhere: the text mode back and
// errorlevel 130. (DOSBox 0.74 passes no Ctrl-Break to the program; the QEMU
// tests send it.)
TEST_F(DosBox, CtrlCOnTheSecondScreenPutsBackTheTextModeAndGivesErrorlevel130)
{
    start("svga_s3", 130);
    const std::string id = findWindow();
    ASSERT_FALSE(id.empty()) << "no DOSBox window";
    ASSERT_EQ(waitForScreen(id, 1), "");
    press("space");
    ASSERT_EQ(waitForScreen(id, 2), "");
    press("ctrl+c");
    expectEnd();
    EXPECT_EQ(file("OUT.TXT"), "");
    EXPECT_EQ(record("STATUS.TXT"), "status 130");
    EXPECT_EQ(record("AFTER.TXT"), "mode 3");
}

// Without a VGA the program says so in one line and ends with errorlevel 10,
// leaving the display as it was; no key is waited for.
class DosBoxWithoutVga : public DosBox, public ::testing::WithParamInterface<const char*> {};

TEST_P(DosBoxWithoutVga, GivesTheErrorLineAndErrorlevel10)
{
    start(GetParam(), 10);
    expectEnd();
    EXPECT_EQ(file("OUT.TXT"), "Error: Graphics hardware not detected\r\n");
    EXPECT_EQ(record("STATUS.TXT"), "status 10");
    EXPECT_EQ(record("BEFORE.TXT"), record("AFTER.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Machines, DosBoxWithoutVga, ::testing::Values("ega", "cga", "hercules"));

}  // namespace
