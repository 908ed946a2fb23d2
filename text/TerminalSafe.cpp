#include "TerminalSafe.h"

#include <cstdio>

namespace text {

namespace {

// Length of the UTF-8 sequence that starts at `at`, and its code point; 0 when the bytes
// there are no well-formed sequence.
std::size_t utf8Sequence(const std::string& text, std::size_t at, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Characters a terminal or a viewer does not show as themselves but lets change how the
// text around them shows: they break the line, turn its direction, or take no room.
bool reordersOrHides(char32_t c)
{
    return c == 0x061C                      // Arabic letter mark
           || c == 0x180E                   // Mongolian vowel separator
           || (c >= 0x200B && c <= 0x200F)  // zero-width space, (non-)joiner, LRM, RLM
           || c == 0x2028 || c == 0x2029    // line and paragraph separator
           || (c >= 0x202A && c <= 0x202E)  // embeddings, pop, overrides
           || (c >= 0x2060 && c <= 0x2064)  // word joiner, invisible operators
           || (c >= 0x2066 && c <= 0x206F)  // isolates, deprecated format characters
           || c == 0xFEFF                   // zero-width no-break space
           || (c >= 0xFFF9 && c <= 0xFFFB)  // interlinear annotation
           || (c >= 0xE0000 && c <= 0xE007F);  // tags
}

bool isUnsafe(char32_t c)
{
    return isControl(c) || reordersOrHides(c);
}

std::string formatted(const char* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string visibleEscape(char32_t c)
{
    if (c < 0x80)
        return formatted("\\x%02X", unsigned(c));
    return formatted(c > 0xFFFF ? "\\U%08X" : "\\u%04X", unsigned(c));
}

// JSON knows only four hex digits: a character beyond them is a surrogate pair.
std::string jsonEscape(char32_t c)
{
    if (c <= 0xFFFF)
        return formatted("\\u%04x", unsigned(c));
    const char32_t offset = c - 0x10000;
    const unsigned high = 0xD800 + (offset >> 10);
    const unsigned low = 0xDC00 + (offset & 0x3FF);
    return formatted("\\u%04x", high) + formatted("\\u%04x", low);
}

std::string safe(const std::string& text, bool keepLineFeeds)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(text, at, codePoint);
        if (length == 0) {
            shown += formatted("\\x%02X", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (isUnsafe(codePoint) && !(keepLineFeeds && codePoint == '\n'))
            shown += visibleEscape(codePoint);
        else
            shown.append(text, at, length);
        at += length;
    }
    return shown;
}

}  // namespace

std::string terminalSafe(const std::string& text)
{
    return safe(text, false);
}

std::string terminalSafeExcerpt(const std::string& text, std::size_t length)
{
    if (text.size() <= length)
        return terminalSafe(text);
    std::size_t cut = length;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // back to the start of the character the cut is in
    return terminalSafe(text.substr(0, cut)) + "...";
}

std::string terminalSafeLines(const std::string& text)
{
    return safe(text, true);
}

std::string jsonSafe(const std::string& json)
{
    std::string escaped;
    escaped.reserve(json.size());
    for (std::size_t at = 0; at < json.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(json, at, codePoint);
        // The structure and the serializer's own escapes are ASCII: whatever needs an
        // escape here stands inside a string, where an escape means the same character.
        if (length > 0 && codePoint >= 0x7F && isUnsafe(codePoint))
            escaped += jsonEscape(codePoint);
        else
            escaped.append(json, at, length > 0 ? length : 1);
        at += length > 0 ? length : 1;
    }
    return escaped;
}

}  // namespace text
