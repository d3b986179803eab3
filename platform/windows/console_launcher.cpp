// vgademo.com, the console's way into the Windows program. vgademo.exe is a GUI
// program: a double-click opens no console, but a console does not wait for
// such a program either, so its error line would come after the next prompt
// and its status be lost. Typed as "vgademo", cmd and PowerShell find this
// console program first (.COM comes before .EXE); it starts vgademo.exe beside
// it on the same console and standard streams, waits for it and ends with its
// status. Ctrl-C reaches vgademo.exe itself, which joins this console and
// ends with 130; where it could not hear it, it is ended with 130 after a
// second.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// vgademo.exe in this program's own folder.
std::wstring programBeside()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L"vgademo.exe";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L'.');
    const std::size_t slash = path.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        path.resize(dot);
    return path + L".exe";
}

// The standard handle as one the program started can inherit.
HANDLE inheritable(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return handle;
    return copy;
}

constexpr DWORD kGraceMs = 1000;  // for vgademo.exe to answer Ctrl-C itself
constexpr DWORD kInterruptedStatus = 130;

// Set from the console's own thread on Ctrl-C or Ctrl-Break.
HANDLE controlPressed = nullptr;

BOOL WINAPI onControlKey(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    SetEvent(controlPressed);
    return TRUE;
}

}  // namespace

int main()
{
    const std::wstring program = programBeside();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    controlPressed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControlKey, TRUE);

    std::wstring commandLine = GetCommandLineW();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        std::fwprintf(stderr, L"vgademo: cannot start %ls (error %lu)\n", program.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    const HANDLE events[] = {started.hProcess, controlPressed};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 &&
        WaitForSingleObject(started.hProcess, kGraceMs) == WAIT_TIMEOUT)
        TerminateProcess(started.hProcess, kInterruptedStatus);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hProcess);
    return static_cast<int>(status);
}
