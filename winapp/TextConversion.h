// The core's texts are one byte per character (Latin-1); the window's are UTF-16.
#pragma once

#include <string>

namespace winapp {

inline std::wstring widen(const std::string& latin1)
{
    std::wstring wide;
    wide.reserve(latin1.size());
    for (const char c : latin1)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Characters beyond Latin-1 (a device description from the driver) become '?'.
inline std::string narrow(const std::wstring& wide)
{
    std::string latin1;
    latin1.reserve(wide.size());
    for (const wchar_t c : wide)
        latin1.push_back(c < 256 ? static_cast<char>(c) : '?');
    return latin1;
}

}  // namespace winapp
