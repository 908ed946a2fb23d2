// The line the operations fuzzer puts behind the serial-port component: a cable whose
// replies, delays, DSR line and failures all come from the fuzzer's input, on a clock of
// its own. The component's platform file for the fuzzer (SerialPort_memory.cpp) serves
// every call from here, so the core and the command-line report above run unchanged.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <deque>
#include <string>

struct MemoryLine {
    explicit MemoryLine(FuzzedDataProvider& input) : input(input) {}

    FuzzedDataProvider& input;
    double nowMs = 0;                          // the line's clock
    std::deque<std::pair<double, char>> rx;    // bytes on their way in, with their arrival time
    std::string written;                       // every byte the program sent
    int openCount = 0;
    bool open = false;
    bool supplyOn = false;  // as the commands sent so far left it, for replies that make sense

    // Bytes that have arrived by now.
    int arrived() const
    {
        int count = 0;
        for (const auto& [time, byte] : rx) {
            if (time > nowMs)
                break;
            ++count;
        }
        return count;
    }

    // The cable's answer to `command`, told by the input: the right reply, none, a part
    // of it, a byte changed, or any bytes at all; late or slow.
    void answer(const std::string& command);
};

// The line of the input being run.
MemoryLine& memoryLine();
void setMemoryLine(MemoryLine* line);
