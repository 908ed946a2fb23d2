#include "SupplySetting.h"

#include "SupplyTable.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace ctl {

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool allDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "10.40" as 104: digits, then optionally `point` and digits of which only the first may
// be other than 0. Nothing for any other text.
std::optional<int> tenthsOf(const std::string& number, char point)
{
    const auto at = number.find(point);
    const std::string whole = number.substr(0, at);
    const std::string fraction = at == std::string::npos ? "" : number.substr(at + 1);
    if (whole.empty() || whole.size() > 3 || !allDigits(whole) || !allDigits(fraction))
        return std::nullopt;
    if (at != std::string::npos && fraction.empty())
        return std::nullopt;
    if (fraction.size() > 1 && fraction.find_first_not_of('0', 1) != std::string::npos)
        return std::nullopt;
    return std::stoi(whole) * 10 + (fraction.empty() ? 0 : fraction[0] - '0');
}

// The voltage setting (item 1 on) of so many tenths of a volt; -1 when there is none.
int itemOfTenths(int tenths)
{
    for (int item = core::stopItem + 1; item < core::supplyChoiceCount; ++item) {
        if (core::supplySettings[std::size_t(item)].tenthsOfVolt == tenths)
            return item;
    }
    return -1;
}

}  // namespace

std::string settingText(int item)
{
    return item == core::stopItem ? std::string("stop") : core::settingVoltsText(item);
}

double settingVolts(int item)
{
    return core::supplySettings.at(std::size_t(item)).tenthsOfVolt / 10.0;
}

SupplySettingRead readSupplySetting(const std::string& written)
{
    std::string value = lowered(trimmed(written));
    if (value == "stop" || value == "off")
        return {0, {}};
    if (value.size() > 1 && value.back() == 'v')
        value = trimmed(value.substr(0, value.size() - 1));

    if (const auto tenths = tenthsOf(value, '.'); tenths && itemOfTenths(*tenths) > 0)
        return {itemOfTenths(*tenths), {}};
    if (const auto tenths = tenthsOf(value, ','); tenths && value.find(',') != std::string::npos) {
        if (const int item = itemOfTenths(*tenths); item > 0)
            return {-1, quotedWord(written) + " has a decimal comma: use " + settingText(item)};
    }
    return {-1, "the supply setting is " + supplySettingChoices() + ", not " + quotedWord(written)};
}

namespace {
// The texts of the items from `first` to the highest, "a, b or c".
template <typename TextOf>
std::string listedFrom(int first, TextOf textOf)
{
    std::string list = textOf(first);
    for (int item = first + 1; item < core::supplyChoiceCount; ++item)
        list.append(item < core::highestItem ? ", " : " or ").append(textOf(item));
    return list;
}

// A value in tenths with its one decimal: "4.0", "5.2".
std::string withOneDecimal(double value)
{
    const long tenths = std::lround(value * 10);
    return std::to_string(tenths / 10).append(".").append(std::to_string(tenths % 10));
}
}  // namespace

std::string supplySettingChoices()
{
    return listedFrom(core::stopItem, settingText);
}

std::string supplyThresholds()
{
    return listedFrom(core::stopItem + 1, [](int item) {
        return withOneDecimal(core::supplySettings.at(std::size_t(item)).threshold);
    });
}

}  // namespace ctl
