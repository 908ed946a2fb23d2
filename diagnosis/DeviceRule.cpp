#include "DeviceRule.h"

#include "ShippedRule.h"

#include <sstream>
#include <vector>

namespace diagnosis {

namespace {

// The clauses of a rule line, split at the commas between them (values hold none here).
std::vector<std::string> clausesOf(const std::string& line)
{
    std::vector<std::string> clauses;
    std::istringstream in(line);
    std::string clause;
    while (std::getline(in, clause, ',')) {
        const auto first = clause.find_first_not_of(" \t");
        const auto last = clause.find_last_not_of(" \t");
        if (first != std::string::npos)
            clauses.push_back(clause.substr(first, last - first + 1));
    }
    return clauses;
}

bool isTtyLine(const std::string& line)
{
    return !line.empty() && line[0] != '#' && line.find("SUBSYSTEM==\"tty\"") != std::string::npos;
}

// ATTRS{key}=="value": key and value; false for any other clause.
bool attributeMatch(const std::string& clause, std::string& key, std::string& value)
{
    const std::string head = "ATTRS{";
    const auto close = clause.find("}==\"");
    if (clause.compare(0, head.size(), head) != 0 || close == std::string::npos || clause.back() != '"')
        return false;
    key = clause.substr(head.size(), close - head.size());
    value = clause.substr(close + 4, clause.size() - close - 5);
    return true;
}

// One udev glob (*, ?, [set] with ranges and ! or ^ for "not") against the whole text.
bool globMatches(const char* pattern, const char* text)
{
    for (; *pattern; ++pattern, ++text) {
        if (*pattern == '*') {
            for (const char* rest = text;; ++rest) {
                if (globMatches(pattern + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*text)
            return false;
        if (*pattern == '[') {
            const char* p = pattern + 1;
            const bool negated = *p == '!' || *p == '^';
            p += negated;
            bool inSet = false;
            for (; *p && (*p != ']' || p == pattern + 1 + negated); ++p) {
                if (p[1] == '-' && p[2] && p[2] != ']') {
                    inSet |= *text >= p[0] && *text <= p[2];
                    p += 2;
                } else {
                    inSet |= *text == *p;
                }
            }
            if (!*p || inSet == negated)
                return false;
            pattern = p;
        } else if (*pattern != '?' && *pattern != *text) {
            return false;
        }
    }
    return !*text;
}

bool patternMatches(const std::string& pattern, const std::string& text)
{
    std::istringstream alternatives(pattern);
    std::string alternative;
    while (std::getline(alternatives, alternative, '|')) {
        if (globMatches(alternative.c_str(), text.c_str()))
            return true;
    }
    return false;
}

bool lineMatches(const std::string& line, const UsbAttributes& attributes)
{
    bool anyAttribute = false;
    for (const std::string& clause : clausesOf(line)) {
        std::string key, value;
        if (!attributeMatch(clause, key, value))
            continue;
        anyAttribute = true;
        const auto found = attributes.find(key);
        if (found == attributes.end() || !patternMatches(value, found->second))
            return false;
    }
    return anyAttribute;
}

}  // namespace

const std::string& shippedRuleText()
{
    static const std::string text = kShippedRule;
    return text;
}

bool ruleMatches(const std::string& ruleText, const UsbAttributes& attributes)
{
    std::istringstream in(ruleText);
    std::string line;
    while (std::getline(in, line)) {
        if (isTtyLine(line) && lineMatches(line, attributes))
            return true;
    }
    return false;
}

std::string ruleLineFor(const std::string& ruleText, const std::string& vendorId, const std::string& productId)
{
    std::istringstream in(ruleText);
    std::string line;
    std::string model;
    while (std::getline(in, line)) {
        if (isTtyLine(line))
            model = line;
    }
    if (model.empty())
        model = "SUBSYSTEM==\"tty\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    std::string result;
    for (const std::string& clause : clausesOf(model)) {
        std::string key, value;
        if (attributeMatch(clause, key, value))
            continue;
        result += (result.empty() ? "" : ", ") + clause;
        if (clause == "SUBSYSTEM==\"tty\"")
            result += ", ATTRS{idVendor}==\"" + vendorId + "\", ATTRS{idProduct}==\"" + productId + "\"";
    }
    return result;
}

}  // namespace diagnosis
