// The browser driver. The frame goes to the page's canvas as RGBA in the
// palette's colours, with the caption the program wrote on it, which the page
// (page.js) names the screen by. Where the page shows the picture in fewer
// device pixels than the frame has, the frame is drawn reduced to that size
// (platform/frame_reduction.h), so the browser never scales it down and loses
// no line; keys come from the page, which hands every
// keyboard event and every press on the picture to vgademo_web_key. readKey
// suspends the program until a key is there (Asyncify), so the page stays
// responsive while the demo waits.

#include "platform/web/web_display.h"

#include <emscripten.h>

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/frame_reduction.h"
#include "platform/error_codes.h"
#include "platform/palette.h"
#include "platform/web/web_keys.h"

namespace {

// Whether the page has a canvas with a 2D context; sizes its backing store.
EM_JS(int, page_open_canvas, (int width, int height), {
    const canvas = document.getElementById("screen");
    const context = canvas && canvas.getContext ? canvas.getContext("2d", {alpha: false}) : null;
    if (!context)
        return 0;
    canvas.width = width;
    canvas.height = height;
    Module.screenContext = context;
    if (Module.onDisplayOpened)
        Module.onDisplayOpened(width, height);
    return 1;
});

// The size in device pixels the page shows the picture at when that is less
// than the frame's, else 0 (Module.pictureWidth and pictureHeight, page.js).
EM_JS(int, page_picture_width, (), { return Module.pictureWidth | 0; });
EM_JS(int, page_picture_height, (), { return Module.pictureHeight | 0; });

// The canvas's backing store becomes the picture's size, one pixel per device pixel.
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

    void show(const platform::Frame& frame) override
    {
        frame_ = frame;
        shown_ = true;
        draw();
        // The first text written since the screen was cleared is its caption.
        page_frame_shown(frame.texts.empty() ? "" : frame.texts.front().text.c_str());
    }

    // The last frame again, at the size the page now shows it.
    void redraw()
    {
        if (shown_)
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
        const int width = page_picture_width(), height = page_picture_height();
        const bool smaller = width > 0 && height > 0 && (width < frame_.width || height < frame_.height);
        if (smaller)
            drawRgba(platform::reduceFrame(frame_, width, height));
        else
            drawRgba(frame_);
    }

    void drawRgba(const platform::Frame& frame)
    {
        rgba_.resize(frame.pixels.size() * 4);
        for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
            const platform::Rgb colour = platform::kPalette[frame.pixels[i] & 15];
            rgba_[4 * i] = colour.r;
            rgba_[4 * i + 1] = colour.g;
            rgba_[4 * i + 2] = colour.b;
            rgba_[4 * i + 3] = 255;
        }
        page_draw(rgba_.data(), frame.width, frame.height);
    }

    platform::Frame frame_;
    bool shown_ = false;
    std::vector<std::uint8_t> rgba_;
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
