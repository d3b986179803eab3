// Where the Windows program's text goes. vgademo.exe is a GUI program, so a
// double-click opens no console window. Started from a console (cmd,
// PowerShell, or vgademo.com beside it) it joins that console, so its lines
// appear there and Ctrl-C reaches it; started with its output redirected, it
// writes there. Started with neither (from Explorer or the Start menu), it
// runs itself again with its output into a pipe, and shows what that run
// wrote, if anything, in a message box: nobody would see it otherwise.
//
// Set up before main by a static object, so the program's own code is the same
// on every system.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

bool leadsSomewhere(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A console someone can read: one with a window. A console made without one
// (a service's, or Wine's for a program started without a terminal) shows
// nothing.
bool joinVisibleConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    if (GetConsoleWindow() != nullptr)
        return true;
    FreeConsole();
    return false;
}

// The console's output for a C stream that has none. Streams that lead
// somewhere already (a file, a pipe) are left as they are.
void openConsoleStream(FILE* stream, DWORD which)
{
    if (std::freopen("CONOUT$", "w", stream) != nullptr)
        SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

std::wstring wideText(const std::string& text)
{
    for (const UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (n <= 0)
            continue;
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), n);
        return wide;
    }
    return std::wstring();
}

// Runs this program again with the same command line, its standard output and
// error into a pipe; shows what it wrote in a message box; ends with its
// status. Returns only if it could not be started.
void runAgainShowingItsOutput()
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        return;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_EXISTING, 0, nullptr);

    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION run{};
    // The window is the new run's: let it come to the front as this one would.
    AllowSetForegroundWindow(ASFW_ANY);
    const bool started = !self.empty() && CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                                         0, nullptr, nullptr, &startup, &run);
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (!started) {
        CloseHandle(readEnd);
        return;
    }
    CloseHandle(run.hThread);

    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(readEnd);
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(run.hProcess, &status);
    CloseHandle(run.hProcess);

    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        MessageBoxW(nullptr, wideText(text).c_str(), L"vgademo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    ExitProcess(status);
}

struct StandardStreams {
    StandardStreams()
    {
        const bool output = leadsSomewhere(STD_OUTPUT_HANDLE);
        const bool error = leadsSomewhere(STD_ERROR_HANDLE);
        if (output && error) {
            AttachConsole(ATTACH_PARENT_PROCESS);  // for Ctrl-C, where there is a console
            return;
        }
        if (joinVisibleConsole()) {
            if (!output)
                openConsoleStream(stdout, STD_OUTPUT_HANDLE);
            if (!error)
                openConsoleStream(stderr, STD_ERROR_HANDLE);
        } else if (!output && !error) {
            runAgainShowingItsOutput();
        }
    }
};

const StandardStreams standardStreams;

}  // namespace
