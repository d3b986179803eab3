#include "platform/terminal/terminal_query.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The kitty graphics query: one RGB pixel, checked and not kept (a=q); a
// terminal that speaks the protocol answers with "OK" under the same id.
constexpr std::string_view kKittyQuery = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
constexpr std::string_view kVersionQuery = "\033[>q";
constexpr std::string_view kSixelLimitQuery = "\033[?2;1;0S";  // the form xterm answers
constexpr std::string_view kPixelSizeQuery = "\033[14t\033[16t";
constexpr std::string_view kAttributesQuery = "\033[c";

// "a;b;c" as numbers; nullopt if a field is not a number.
std::optional<std::vector<int>> numbers(std::string_view text)
{
    std::vector<int> values;
    for (;;) {
        const std::size_t end = std::min(text.find(';'), text.size());
        int value = 0;
        const auto field = text.substr(0, end);
        const auto [rest, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error != std::errc() || rest != field.data() + field.size())
            return std::nullopt;
        values.push_back(value);
        if (end == text.size())
            return values;
        text.remove_prefix(end + 1);
    }
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "CSI ? class ; attributes... c"; the first number is the terminal's class.
void addAttributes(TerminalAnswers& a, std::string_view list)
{
    a.attributes = true;
    // kitty ends its list with a ";" ("62;").
    if (!list.empty() && list.back() == ';')
        list.remove_suffix(1);
    const auto values = numbers(list);
    if (!values)
        return;
    for (std::size_t i = 1; i < values->size(); ++i)
        a.sixels = a.sixels || (*values)[i] == 4;
}

// "CSI ? 2 ; status ; width ; height S", status 0 for success.
void addSixelLimit(TerminalAnswers& a, std::string_view list)
{
    const auto v = numbers(list);
    if (v && v->size() == 4 && (*v)[0] == 2 && (*v)[1] == 0 && (*v)[2] > 0 && (*v)[3] > 0) {
        a.sixelMaxWidth = (*v)[2];
        a.sixelMaxHeight = (*v)[3];
    }
}

// "CSI 4 ; height ; width t" (text area) and "CSI 6 ; height ; width t" (cell).
void addPixelSize(TerminalAnswers& a, std::string_view list)
{
    const auto v = numbers(list);
    if (!v || v->size() != 3 || (*v)[1] <= 0 || (*v)[2] <= 0)
        return;
    if ((*v)[0] == 4)
        a.textWidth = (*v)[2], a.textHeight = (*v)[1];
    else if ((*v)[0] == 6)
        a.cellWidth = (*v)[2], a.cellHeight = (*v)[1];
}

// "APC G key=value,... ; message": ours carries i=31.
void addKitty(TerminalAnswers& a, std::string_view body)
{
    const std::size_t semicolon = body.find(';');
    if (semicolon == std::string_view::npos)
        return;
    if (body.substr(0, semicolon) == "i=31" && body.substr(semicolon + 1) == "OK")
        a.kitty = true;
}

}  // namespace

std::string capabilityQuery(bool askPixelSize, bool askKitty)
{
    std::string q;
    if (askKitty)
        q += kKittyQuery;
    q += kVersionQuery;
    q += kSixelLimitQuery;
    if (askPixelSize)
        q += kPixelSizeQuery;
    q += kAttributesQuery;
    return q;
}

std::string sixelLimitQuery()
{
    return std::string(kSixelLimitQuery) + std::string(kAttributesQuery);
}

bool isDeviceAttributes(std::string_view reply)
{
    return reply.size() >= 3 && startsWith(reply, "[?") && reply.back() == 'c';
}

void TerminalAnswers::add(std::string_view reply)
{
    if (reply.size() < 2)
        return;
    const char last = reply.back();
    if (isDeviceAttributes(reply))
        addAttributes(*this, reply.substr(2, reply.size() - 3));
    else if (startsWith(reply, "[?") && last == 'S')
        addSixelLimit(*this, reply.substr(2, reply.size() - 3));
    else if (reply[0] == '[' && last == 't')
        addPixelSize(*this, reply.substr(1, reply.size() - 2));
    else if (startsWith(reply, "P>|"))
        version = reply.substr(3);
    else if (startsWith(reply, "_G"))
        addKitty(*this, reply.substr(2));
}

bool TerminalAnswers::any() const
{
    return attributes || kitty || !version.empty() || sixelMaxWidth > 0 || textWidth > 0 ||
           cellWidth > 0;
}

std::pair<int, int> TerminalAnswers::sixelLimit() const
{
    if (sixelMaxWidth > 0)
        return {sixelMaxWidth, sixelMaxHeight};
    if (startsWith(version, "XTerm("))
        return {1000, 1000};
    return {0, 0};
}

}  // namespace platform
