// The browser driver. The frame goes to the page's canvas as RGBA in the
// palette's colours, with the caption the program wrote on it, which the page
// (page.js) names the screen by. Where the page shows the picture at a size
// that is no whole multiple of the frame's (smaller than the frame, or filling
// a phone), the frame is drawn at that size in device pixels
// (platform/frame_reduction.h: reduced, or each pixel repeated), so the browser
// scales nothing and no line is lost; keys come from the page, which hands every
// keyboard event and every press on the picture to vgademo_web_key. readKey
// suspends the program until a key is there (Asyncify), so the page stays
// responsive while the demo waits.

#include "platform/web/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/frame_reduction.h"
#include "platform/error_codes.h"
#include "platform/palette.h"
#include "platform/web/web_keys.h"

namespace {

// Whether the page has a canvas with a 2D context; sizes its backing store.
// A canvas that is read often is kept in memory, not on the GPU: WebKitGTK
// enlarges an accelerated canvas smoothly, whatever image-rendering asks.
EM_JS(int, page_open_canvas, (int width, int height), {
    const canvas = document.getElementById("screen");
    const context = canvas && canvas.getContext ? canvas.getContext("2d", {alpha: false, willReadFrequently: true}) : null;
    if (!context)
        return 0;
    canvas.width = width;
    canvas.height = height;
    Module.screenContext = context;
    if (Module.onDisplayOpened)
        Module.onDisplayOpened(width, height);
    return 1;
});

// The size in device pixels the page shows the picture at when the driver is
// to draw it at that size, else 0 (Module.pictureWidth and pictureHeight, page.js).
EM_JS(int, page_picture_width, (), { return Module.pictureWidth | 0; });
EM_JS(int, page_picture_height, (), { return Module.pictureHeight | 0; });

// The canvas's backing store becomes the picture's size, one pixel per device
// pixel; at a whole multiple of the frame's, the browser enlarges it
// (image-rendering: pixelated, vgademo.css).
EM_JS(void, page_draw, (const std::uint8_t* rgba, int width, int height), {
    const canvas = Module.screenContext.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.screenContext.putImageData(new ImageData(pixels, width, height), 0, 0);
});

EM_JS(void, page_frame_shown, (const char* caption), {
    if (Module.onFrame)
        Module.onFrame(UTF8ToString(caption));
});

EM_ASYNC_JS(void, page_wait_for_key, (), {
    await new Promise(resolve => { Module.wakeKeyReader = resolve; });
});

EM_JS(void, page_wake_key_reader, (), {
    const wake = Module.wakeKeyReader;
    Module.wakeKeyReader = null;
    if (wake)
        wake();
});

EM_JS(void, page_close_canvas, (), {
    Module.screenContext = null;
    if (Module.onDisplayClosed)
        Module.onDisplayClosed();
});

class WebDisplay;
WebDisplay* currentDisplay = nullptr;  // the page's keys go here while it is open

class WebDisplay final : public platform::Display {
public:
    WebDisplay() { currentDisplay = this; }
    ~WebDisplay() override
    {
        currentDisplay = nullptr;
        page_close_canvas();
    }
    WebDisplay(const WebDisplay&) = delete;
    WebDisplay& operator=(const WebDisplay&) = delete;

    // The frame is only read from, and only while the program waits for a key
    // (the page redraws it then), so it is not copied.
    void show(const platform::Frame& frame) override
    {
        frame_ = &frame;
        draw();
        // The first text written since the screen was cleared is its caption.
        page_frame_shown(frame.texts.empty() ? "" : frame.texts.front().text.c_str());
    }

    // The last frame again, at the size the page now shows it.
    void redraw()
    {
        if (frame_ != nullptr)
            draw();
    }

    platform::Key readKey() override
    {
        while (keys_.empty())
            page_wait_for_key();
        const platform::Key key = keys_.front();
        keys_.pop_front();
        return key;
    }

    // Keys typed ahead wait here, as in a PC's keyboard buffer; past its size
    // further keys are dropped, so a held key cannot fill memory.
    void add(platform::Key key)
    {
        constexpr std::size_t kBufferSize = 64;
        if (keys_.size() < kBufferSize)
            keys_.push_back(key);
        page_wake_key_reader();
    }

private:
    void draw()
    {
        const platform::Frame& frame = *frame_;
        const int width = page_picture_width(), height = page_picture_height();
        if (width <= 0 || height <= 0 || (width == frame.width && height == frame.height))
            drawRgba(frame, frame.width, frame.height);
        else if (width < frame.width || height < frame.height)
            drawRgba(platform::reduceFrame(frame, width, height), width, height);
        else
            drawRgba(frame, width, height);
    }

    // The frame in RGBA at width x height, no smaller than the frame: each
    // pixel repeated over the device pixels it covers, as reduceFrame repeats
    // it, without a frame of that size in between (a phone's picture may have
    // ten million pixels). A row that repeats the one above is copied.
    void drawRgba(const platform::Frame& frame, int width, int height)
    {
        const auto columns = static_cast<std::size_t>(width);
        rgba_.resize(columns * static_cast<std::size_t>(height));
        columns_.resize(columns);
        for (int x = 0; x < width; ++x)
            columns_[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * frame.width / width);
        int shownRow = -1;
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = rgba_.data() + columns * static_cast<std::size_t>(y);
            const int source = static_cast<int>(static_cast<long long>(y) * frame.height / height);
            if (source == shownRow)
                std::copy_n(row - columns, columns, row);
            else if (width == frame.width)
                drawRow(frame.pixels.data() + static_cast<std::size_t>(source) * columns, row, columns);
            else
                drawRow(frame, source, row);
            shownRow = source;
        }
        page_draw(reinterpret_cast<const std::uint8_t*>(rgba_.data()), width, height);
    }

    // A row of the frame's own width, pixel for pixel.
    static void drawRow(const std::uint8_t* pixels, std::uint32_t* row, std::size_t columns)
    {
        const auto& colours = rgbaColours();
        for (std::size_t x = 0; x < columns; ++x)
            row[x] = colours[pixels[x] & 15];
    }

    void drawRow(const platform::Frame& frame, int source, std::uint32_t* row) const
    {
        const auto& colours = rgbaColours();
        for (const int x : columns_)
            *row++ = colours[frame.at(x, source) & 15];
    }

    // Each palette colour as the four bytes R, G, B, 255 in memory (wasm is little-endian).
    static const std::array<std::uint32_t, 16>& rgbaColours()
    {
        static const std::array<std::uint32_t, 16> colours = [] {
            std::array<std::uint32_t, 16> rgba{};
            for (std::size_t i = 0; i < rgba.size(); ++i) {
                const platform::Rgb c = platform::kPalette[i];
                rgba[i] = 0xff000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
            }
            return rgba;
        }();
        return colours;
    }

    const platform::Frame* frame_ = nullptr;  // the last frame shown
    std::vector<std::uint32_t> rgba_;  // one pixel each
    std::vector<int> columns_;  // the frame's column each column of the picture shows
    std::deque<platform::Key> keys_;
};

// The page hands a key over by writing the event's key name here (as UTF-8,
// cut to fit) and calling vgademo_web_key with its length: no allocation,
// whatever the name, and a NUL inside it is part of the name.
char keyName[32];

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* vgademo_web_key_name()
{
    return keyName;
}

// Called by the page for each keyboard event (and with "Enter" for a press on
// the picture). Returns 1 when the demo takes the key, so the page keeps the
// browser from acting on it (scrolling, moving the focus).
extern "C" EMSCRIPTEN_KEEPALIVE int vgademo_web_key(unsigned length, unsigned modifiers)
{
    if (currentDisplay == nullptr || length >= sizeof keyName)
        return 0;
    const auto taken = platform::keyFromDomKey({keyName, length}, modifiers);
    if (!taken)
        return 0;
    currentDisplay->add(*taken);
    return 1;
}

// Called by the page when the size it shows the picture at has changed.
extern "C" EMSCRIPTEN_KEEPALIVE void vgademo_web_redraw()
{
    if (currentDisplay != nullptr)
        currentDisplay->redraw();
}

namespace platform {

std::unique_ptr<Display> openWebDisplay(const std::string& /*arg*/, const Frame& frame,
                                        std::int16_t& error)
{
    if (currentDisplay != nullptr || !page_open_canvas(frame.width, frame.height)) {
        error = kGraphNotDetected;
        return nullptr;
    }
    error = kGraphOk;
    return std::make_unique<WebDisplay>();
}

}  // namespace platform
