#pragma once
// How the terminal driver turns the bytes a terminal sends into keys. Needs no
// terminal: a state machine over bytes, so a stream split at any point gives
// the same keys as the whole stream.
//
// Every key pressed is one key, with the code a PC gives for it:
// - characters as themselves (Enter as 13 for CR or LF, Backspace as 8 for BS
//   or DEL), characters beyond ASCII by the PC's character set
//   (pcCharacterCode), whether they come as UTF-8 or as one Latin-1 byte;
// - the escape sequences of xterm, VT220, rxvt and the linux console for the
//   cursor and editing keys, F1 ... F12, Shift-Tab and the keypad (also in
//   application mode) as extended keys with the PC scan codes, modifiers
//   ignored; the linux console's own: F1 ... F5 as "Esc [ [ A" ... "Esc [ [ E",
//   Home and End as "Esc [ 1 ~" and "Esc [ 4 ~", the keypad's 5 as "Esc [ G",
//   and Pause ("Esc [ P") as no key, as a PC gives none;
// - Alt and a key, sent as Esc and the key, as the key alone, Alt ignored as
//   in the other drivers; where the key is one that starts a sequence ("[",
//   "O", "P", ...), once nothing follows it within the Esc wait or a
//   character that no sequence holds does (which is then a key of its own);
// - the kitty keyboard protocol ("Esc [ 97 u") and xterm's modifyOtherKeys
//   ("Esc [ 27 ; 5 ; 99 ~") as the key they name: Ctrl with a letter as its
//   control character (so Ctrl-C is 3 there too), releases as nothing.
// Sequences that are no key, such as the terminal's replies to queries (CSI
// sequences, and the strings DCS, OSC, APC, PM, SOS) and mouse reports, never
// become keys: replies are handed out, or dropped whole where nobody asks for
// them.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// Turns the bytes a terminal sends into keys.
class TerminalKeyDecoder {
public:
    // Feeds bytes; appends the keys they complete to out.
    void feed(std::span<const unsigned char> bytes, std::vector<Key>& out);
    // The same, and appends each complete sequence that is no key to replies:
    // a CSI sequence as "[" and its parameter and final bytes ("[?62;4c"), a
    // string as its introducer and contents ("P>|name", "_Gi=31;OK").
    // Sequences longer than any reply are dropped.
    void feed(std::span<const unsigned char> bytes, std::vector<Key>& out,
              std::vector<std::string>& replies);
    // No byte came within the Esc wait: a lone Esc becomes 27, Esc and a key
    // that starts a sequence become that key (Alt and it), the bytes of a character cut
    // short become Latin-1 characters, any other partial sequence is dropped.
    void timeout(std::vector<Key>& out);
    // Whether a partial sequence waits for more bytes (the driver then waits a short time and calls timeout).
    bool pending() const;

private:
    enum class State {
        ground,
        escape,        // after Esc
        csi,           // after Esc [
        linuxFunction, // after Esc [ [ (the linux console's F1 ... F5)
        ss3,           // after Esc O
        string,        // inside DCS, OSC, APC, PM or SOS, up to its terminator
        stringEscape,  // an Esc inside such a string: ST follows, or a new sequence
        utf8,          // inside a multi-byte character
        mouse,         // the three bytes of an X10 mouse report, after Esc [ M
    };

    void byte(unsigned char c, std::vector<Key>& out);
    void ground(unsigned char c, std::vector<Key>& out);
    void escape(unsigned char c, std::vector<Key>& out);
    void csi(unsigned char c, std::vector<Key>& out);
    void ss3(unsigned char c, std::vector<Key>& out);
    void string(unsigned char c, std::vector<Key>& out);
    void utf8(unsigned char c, std::vector<Key>& out);
    void finishCsi(unsigned char final, std::vector<Key>& out);
    void startSequence(State state);
    // Esc and the introducer c stood for Alt+c: that key, then the byte after
    // it as it would be read on its own.
    void altThen(char c, unsigned char next, std::vector<Key>& out);
    // The bytes of a character cut short, read as Latin-1.
    void flushLatin1(std::vector<Key>& out);

    void finishString();

    // Parameter bytes longer than any key sequence make no key; longer than
    // any reply, they are not kept: such a sequence is read to its end and
    // dropped.
    static constexpr std::size_t kMaxParameters = 32;
    static constexpr std::size_t kMaxReply = 256;

    State state_ = State::ground;
    std::string parameters_;      // the parameter bytes of a CSI or SS3 sequence
    bool intermediates_ = false;  // the sequence has intermediate bytes: no key
    bool overlong_ = false;
    std::string utf8_;            // the bytes of a multi-byte character so far
    std::size_t utf8Length_ = 0;  // how many it has
    int mouseBytesLeft_ = 0;
    std::string string_;  // the introducer and contents of a string so far
    std::vector<std::string>* replies_ = nullptr;  // where replies go during feed
};

}  // namespace platform
