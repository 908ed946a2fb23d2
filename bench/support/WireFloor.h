// What the benchmarks of an Activate run measure against: the time its bytes take on the
// wire at 300 baud, plus the pauses the cable needs, which no implementation can beat.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Bytes sent and received × 10 bits ÷ 300 baud, plus the fixed pauses.
inline double protocolFloorMs(const std::vector<std::string>& commands)
{
    static const std::map<std::string, int> replyLength = {{"mI", 8}, {"mV", 6}, {"mA", 4}, {"mU", 6}};
    int bytes = 0;
    double pauses = 0;
    for (const std::string& command : commands) {
        bytes += int(command.size());
        const auto reply = replyLength.find(command);
        if (reply != replyLength.end())
            bytes += reply->second;
        if (command == "m9")
            pauses += 266;  // the supply needs this long before it is read back
    }
    return bytes * 10.0 * 1000.0 / 300.0 + pauses;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace bench
