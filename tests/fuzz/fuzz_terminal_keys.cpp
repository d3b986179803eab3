// Feeds the terminal key decoder any byte stream, whole, split at points taken
// from the input, and byte by byte, and checks that every key is one getch can
// return and that where the stream was split changes nothing. The replies it
// hands out on the way (the answers to the driver's queries) must not change
// the keys, and whatever they say gives a mode or "no answer".
//
// Input: a count byte n (taken modulo 8), n chunk lengths used in turn to cut
// the stream (0 feeds an empty chunk), then the stream.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_input.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_query.h"

using platform::Key;

namespace {

bool isScanCode(int code)
{
    namespace scan = platform::scan;
    if (code >= scan::f1 && code <= scan::f10)
        return true;
    for (const int c : {scan::home, scan::up, scan::pageUp, scan::left, scan::right, scan::end,
                        scan::down, scan::pageDown, scan::insert, scan::del, scan::f11, scan::f12,
                        scan::shiftTab, scan::center})
        if (code == c)
            return true;
    return false;
}

bool isGetchKey(const Key& key)
{
    switch (key.kind) {
    case Key::Kind::character: return key.code >= 1 && key.code <= 255;
    case Key::Kind::extended: return isScanCode(key.code);
    case Key::Kind::quit: return false;  // the decoder reads keys; quitting is the driver's
    }
    return false;
}

struct Decoded {
    std::vector<Key> keys;
    std::vector<std::string> replies;
    bool pendingAtEnd = false;
};

// Feeds the stream in chunks of the given lengths, used in turn; then the Esc
// wait runs out once.
Decoded decode(std::span<const unsigned char> stream, const std::vector<std::size_t>& lengths,
              bool withReplies)
{
    platform::TerminalKeyDecoder decoder;
    Decoded d;
    std::size_t at = 0;
    // Bounded, in case every length is 0; whatever is left then goes in whole.
    for (std::size_t i = 0; at < stream.size() && i <= stream.size() + lengths.size(); ++i) {
        const std::size_t n = std::min(lengths[i % lengths.size()], stream.size() - at);
        if (withReplies)
            decoder.feed(stream.subspan(at, n), d.keys, d.replies);
        else
            decoder.feed(stream.subspan(at, n), d.keys);
        at += n;
    }
    decoder.feed(stream.subspan(at), d.keys, d.replies);
    d.pendingAtEnd = decoder.pending();
    decoder.timeout(d.keys);
    FUZZ_CHECK(!decoder.pending());
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::Input in(data, size);
    std::vector<std::size_t> lengths(in.byte() % 8);
    for (std::size_t& n : lengths)
        n = in.byte();
    const std::string rest = in.rest();
    const std::span<const unsigned char> stream(reinterpret_cast<const unsigned char*>(rest.data()),
                                                rest.size());

    const Decoded whole = decode(stream, {stream.size()}, true);
    for (const Key& key : whole.keys)
        FUZZ_CHECK(isGetchKey(key));
    FUZZ_CHECK(whole.keys.size() <= stream.size());  // no byte makes more than one key

    const Decoded withoutReplies = decode(stream, {stream.size()}, false);
    FUZZ_CHECK(withoutReplies.keys == whole.keys);

    const Decoded oneByOne = decode(stream, {1}, true);
    FUZZ_CHECK(oneByOne.keys == whole.keys);
    FUZZ_CHECK(oneByOne.replies == whole.replies);
    FUZZ_CHECK(oneByOne.pendingAtEnd == whole.pendingAtEnd);
    if (!lengths.empty()) {
        const Decoded split = decode(stream, lengths, true);
        FUZZ_CHECK(split.keys == whole.keys);
        FUZZ_CHECK(split.replies == whole.replies);
        FUZZ_CHECK(split.pendingAtEnd == whole.pendingAtEnd);
    }

    platform::TerminalAnswers answers;
    for (const std::string& reply : whole.replies)
        answers.add(reply);
    const auto mode = platform::offeredMode(answers, "");
    FUZZ_CHECK(mode.has_value() == answers.any());
    const auto [width, height] = answers.sixelLimit();
    FUZZ_CHECK(width >= 0 && height >= 0 && (width > 0) == (height > 0));
    return 0;
}
