// The desktop window on Windows: the frame as a palette bitmap in the 16
// colours, scaled by a whole factor with StretchDIBits (nearest neighbour), with
// black bars when the window has another shape. In a window smaller than the
// frame, the frame is reduced as every driver reduces it (every lit pixel
// kept) and drawn 1:1. Keys come from the window's message queue, in order;
// Alt+Space (the window menu) and Alt+F4 are left to the system. Closing the
// window ends the program with status 0; Ctrl-C or Ctrl-Break in the console
// it was started from, with 130.
//
// The window repaints itself from the last frame shown while the program waits
// for a key; while the program draws, messages wait in the queue.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

#include "platform/frame_reduction.h"
#include "platform/gdi/gdi_display.h"
#include "platform/gdi/gdi_keys.h"
#include "platform/error_codes.h"
#include "platform/palette.h"
#include "platform/window_placement.h"

namespace platform {

namespace {

constexpr wchar_t kClassName[] = L"vgademo";
constexpr UINT kWakeMessage = WM_APP;  // posted by the console handler

// Set from the console's own thread when Ctrl-C or Ctrl-Break is pressed; the
// window it wakes is the one open.
std::atomic<bool> interrupted{false};
std::atomic<HWND> wakeWindow{nullptr};

BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;  // closing the console, logging off: the system's default
    interrupted = true;
    if (const HWND window = wakeWindow.load())
        PostMessageW(window, kWakeMessage, 0, 0);
    return TRUE;
}

// Asks Windows not to scale the window's pixels itself, on every monitor.
// Older systems and Wine may lack the call: then the window is what they give.
void becomeDpiAware()
{
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return;
    const auto setContext = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then _PER_MONITOR_AWARE.
    if (setContext != nullptr &&
        (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) ||
         setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))))
        return;
    SetProcessDPIAware();
}

// A bitmap header with the 16 palette colours, for 8-bit palette indices.
struct PaletteBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
};

PaletteBitmapInfo paletteBitmapInfo(int width, int height)
{
    PaletteBitmapInfo info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height;  // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 16;
    for (std::size_t i = 0; i < 16; ++i)
        info.colours[i] = {kPalette[i].b, kPalette[i].g, kPalette[i].r, 0};
    return info;
}

class GdiDisplay final : public Display {
public:
    GdiDisplay() = default;
    GdiDisplay(const GdiDisplay&) = delete;
    GdiDisplay& operator=(const GdiDisplay&) = delete;
    ~GdiDisplay() override;

    // Creates the hidden window at its size; false if that fails.
    bool open(const Frame& frame);
    void show(const Frame& frame) override;
    Key readKey() override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void fitToMonitor();
    void paint(HDC dc);
    void drawReduced(HDC dc, const Placement& place);

    HINSTANCE instance_ = GetModuleHandleW(nullptr);
    bool classRegistered_ = false;
    bool handlerInstalled_ = false;
    HWND window_ = nullptr;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int stride_ = 0;                  // bytes per bitmap row, a multiple of 4
    std::vector<std::uint8_t> bits_;  // the last frame shown, as bitmap rows
    PaletteBitmapInfo bitmapInfo_{};
    Frame shown_;                          // the last frame shown, for the reduction
    std::vector<std::uint8_t> reducedBits_;  // its reduction to reducedWidth_ x reducedHeight_
    int reducedWidth_ = 0;
    int reducedHeight_ = 0;
    std::deque<Key> keys_;
    CharacterKeys characters_;
};

bool GdiDisplay::open(const Frame& frame)
{
    becomeDpiAware();
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    stride_ = (frame.width + 3) / 4 * 4;
    bits_.assign(static_cast<std::size_t>(stride_) * frame.height, 0);
    bitmapInfo_ = paletteBitmapInfo(frame.width, frame.height);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's own icon (resource 1) in the title bar and the task bar;
    // the system's where the program has none.
    windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0)
        return false;
    classRegistered_ = true;

    window_ = CreateWindowExW(0, kClassName, L"vgademo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.width, frame.height, nullptr, nullptr, instance_, this);
    if (window_ == nullptr)
        return false;
    fitToMonitor();

    interrupted = false;
    wakeWindow = window_;
    handlerInstalled_ = SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
    return true;
}

GdiDisplay::~GdiDisplay()
{
    if (handlerInstalled_)
        SetConsoleCtrlHandler(onConsoleControl, FALSE);
    wakeWindow = nullptr;
    if (window_ != nullptr)
        DestroyWindow(window_);
    if (classRegistered_)
        UnregisterClassW(kClassName, instance_);
}

// The window, frame and caption included, inside the work area of its monitor:
// the frame at the largest whole scale that fits, below its size reduced.
void GdiDisplay::fitToMonitor()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT outer{}, client{};
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor) ||
        !GetWindowRect(window_, &outer) || !GetClientRect(window_, &client))
        return;
    const RECT& work = monitor.rcWork;
    const int decorationWidth = (outer.right - outer.left) - (client.right - client.left);
    const int decorationHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    const Placement place = placeWindow({work.left, work.top, work.right - work.left, work.bottom - work.top},
                                        decorationWidth, decorationHeight, frameWidth_, frameHeight_);
    SetWindowPos(window_, nullptr, place.x, place.y, place.width, place.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void GdiDisplay::show(const Frame& frame)
{
    shown_ = frame;
    reducedBits_.clear();
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* from = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
        std::uint8_t* to = bits_.data() + static_cast<std::size_t>(y) * stride_;
        for (int x = 0; x < frame.width; ++x)
            to[x] = from[x] & 15;
    }
    if (!IsWindowVisible(window_)) {
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
    }
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
}

// Black bars around the frame, and the frame at its place in the client area.
void GdiDisplay::paint(HDC dc)
{
    RECT client{};
    GetClientRect(window_, &client);
    const Placement place = placeFrame(client.right, client.bottom, frameWidth_, frameHeight_);
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bars[] = {
        {0, 0, client.right, place.y},
        {0, place.y + place.height, client.right, client.bottom},
        {0, place.y, place.x, place.y + place.height},
        {place.x + place.width, place.y, client.right, place.y + place.height},
    };
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top)
            FillRect(dc, &bar, black);
    if (place.width <= 0 || place.height <= 0)
        return;
    if (place.width < frameWidth_ || place.height < frameHeight_) {
        drawReduced(dc, place);
        return;
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, place.x, place.y, place.width, place.height, 0, 0, frameWidth_, frameHeight_,
                  bits_.data(), reinterpret_cast<const BITMAPINFO*>(&bitmapInfo_), DIB_RGB_COLORS, SRCCOPY);
}

// The frame smaller than it is, 1:1: GDI's own shrinking would drop whole rows
// and columns, and with them the axes and the dots.
void GdiDisplay::drawReduced(HDC dc, const Placement& place)
{
    if (reducedBits_.empty() || reducedWidth_ != place.width || reducedHeight_ != place.height) {
        const Frame reduced = reduceFrame(shown_, place.width, place.height);
        const int stride = (reduced.width + 3) / 4 * 4;
        reducedBits_.assign(static_cast<std::size_t>(stride) * reduced.height, 0);
        for (int y = 0; y < reduced.height; ++y)
            for (int x = 0; x < reduced.width; ++x)
                reducedBits_[static_cast<std::size_t>(y) * stride + x] = reduced.at(x, y) & 15;
        reducedWidth_ = reduced.width;
        reducedHeight_ = reduced.height;
    }
    const PaletteBitmapInfo info = paletteBitmapInfo(reducedWidth_, reducedHeight_);
    SetDIBitsToDevice(dc, place.x, place.y, reducedWidth_, reducedHeight_, 0, 0, 0, reducedHeight_,
                      reducedBits_.data(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

Key GdiDisplay::readKey()
{
    for (;;) {
        if (interrupted)
            return Key::quit(130);
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        MSG message;
        if (GetMessageW(&message, nullptr, 0, 0) <= 0)
            return Key::quit(0);  // WM_QUIT, or the queue is gone
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LRESULT CALLBACK GdiDisplay::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* created = static_cast<GdiDisplay*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* display = reinterpret_cast<GdiDisplay*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (display == nullptr || display->window_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return display->handle(message, wParam, lParam);
}

LRESULT GdiDisplay::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (const HDC dc = BeginPaint(window_, &ps)) {
            paint(dc);
            EndPaint(window_, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        keys_.push_back(Key::quit(0));
        return 0;
    case WM_SYSCOMMAND:
        // Alt or F10 alone would put the window into menu mode, where the next
        // keys move through the window menu instead of reaching the program.
        // Alt+Space opens that menu, as in every window.
        if ((wParam & 0xfff0) == SC_KEYMENU && lParam != ' ')
            return 0;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const KeyDown press{static_cast<unsigned>(wParam), static_cast<std::uint32_t>(lParam),
                            (GetKeyState(VK_CONTROL) & 0x8000) != 0, (GetKeyState(VK_MENU) & 0x8000) != 0,
                            (GetKeyState(VK_SHIFT) & 0x8000) != 0};
        if (const auto key = keyFromKeyDown(press)) {
            keys_.push_back(*key);
            return 0;
        }
        break;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
        if (const auto key = characters_.take(static_cast<unsigned>(wParam), message == WM_SYSCHAR)) {
            keys_.push_back(*key);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<Display> openGdiDisplay(const std::string& /*arg*/, const Frame& frame, std::int16_t& error)
{
    auto display = std::make_unique<GdiDisplay>();
    if (!display->open(frame)) {
        error = kGraphNotDetected;
        return nullptr;  // the display's destructor releases what was opened
    }
    error = kGraphOk;
    return display;
}

}  // namespace platform
