// The window's texts are one byte per character (window/View.h): each byte shows as the
// Latin-1 character of its value, in the controls, the panels and the boxes alike, as
// the Windows window shows them.
#pragma once

#include <QString>

#include <string>

namespace app {

inline QString shownText(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace app
