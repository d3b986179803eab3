// The terminal driver's kitty images: the chunks a payload is sent in,
// whatever its length.

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_kitty.h"

namespace {

// Takes the output of kittyImage apart and checks that it carries the original bytes. chunks cuts
// the escape sequences into control data and payload, decoded joins the payloads and undoes the
// base64, and the test runs both for sizes on and around the chunk limit.
struct Chunk {
    std::string control, payload;
};

std::vector<Chunk> chunks(const std::string& s)
{
    std::vector<Chunk> out;
    for (std::size_t at = s.find("\033_G"); at != std::string::npos; at = s.find("\033_G", at + 1)) {
        const std::size_t semicolon = s.find(';', at), end = s.find("\033\\", at);
        // The 3 skips Esc, _ and G: "\033_Gm=0;YWJj\033\\" gives the control "m=0" and the payload
        // "YWJj".
        out.push_back({s.substr(at + 3, semicolon - at - 3), s.substr(semicolon + 1, end - semicolon - 1)});
    }
    return out;
}

std::string decoded(const std::vector<Chunk>& cs)
{
    std::string text;
    for (const Chunk& c : cs)
        text += c.payload;
    gsize size = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &size);
    // The size is passed along because the bytes may contain zeros.
    std::string out(reinterpret_cast<char*>(bytes), size);
    g_free(bytes);
    return out;
}

TEST(KittyImage, SplitsThePayloadIntoWholeChunksThatSayWhetherMoreFollow)
{
    // 3072 bytes are exactly one chunk of 4096 characters.
    for (const std::size_t size : {1u, 3071u, 3072u, 3073u, 6144u, 10000u}) {
        std::string png(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            png[i] = static_cast<char>(i * 7);
        const std::vector<Chunk> cs = chunks(platform::kittyImage(png));
        // Division rounded up: 3072 bytes give 1 chunk, 3073 give 2.
        ASSERT_EQ(cs.size(), (size + 3071) / 3072) << size;
        EXPECT_EQ(cs.front().control.rfind("a=T,f=100,q=2,", 0), 0u);
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const bool last = i + 1 == cs.size();
            EXPECT_NE(cs[i].control.find(last ? "m=0" : "m=1"), std::string::npos) << size << " " << i;
            EXPECT_LE(cs[i].payload.size(), 4096u);
            EXPECT_EQ(cs[i].payload.size() % 4, 0u) << "each chunk whole base64";
        }
        EXPECT_EQ(decoded(cs), png) << size;
    }
}

}  // namespace
