// The serial-port component's platform part for the operations fuzzer: no device, the
// line is a MemoryLine. Opening, transfers and line requests fail when the input says so,
// with the causes the real component raises.
#include "MemoryLine.h"
#include "SerialPort.h"

#include <algorithm>
#include <cstring>

namespace {

MemoryLine* g_line = nullptr;

// One in `odds` calls, as the input decides; never once the input is spent.
bool fails(int odds)
{
    return memoryLine().input.ConsumeIntegralInRange<int>(0, odds - 1) == odds - 1;
}

std::string rightReply(const std::string& command, bool supplyOn)
{
    if (command == "mI")
        return "USBRV60\r";
    if (command == "mV")
        return "V1.02\r";
    if (command == "mA")
        return supplyOn ? " ON\r" : "OFF\r";
    if (command == "mU")
        return supplyOn ? "10.4V\r" : "00.0V\r";
    return {};
}

}  // namespace

MemoryLine& memoryLine()
{
    return *g_line;
}

void setMemoryLine(MemoryLine* line)
{
    g_line = line;
}

void MemoryLine::answer(const std::string& command)
{
    if (command.size() == 2 && command[0] == 'm' && command[1] != 'I' && command[1] != 'V' && command[1] != 'A' &&
        command[1] != 'U')
        supplyOn = command[1] != '0' && command[1] != 'R';
    std::string reply = rightReply(command, supplyOn);
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 4:
        reply.clear();  // silence
        break;
    case 5:
        reply.resize(input.ConsumeIntegralInRange<std::size_t>(0, reply.size()));
        break;
    case 6:
        if (!reply.empty())
            reply[input.ConsumeIntegralInRange<std::size_t>(0, reply.size() - 1)] = input.ConsumeIntegral<char>();
        break;
    case 7:
        reply = input.ConsumeRandomLengthString(12);
        break;
    default:
        break;  // as it should be (also once the input is spent)
    }
    double at = nowMs + input.ConsumeIntegralInRange<int>(0, 700);
    const int byteGapMs = input.ConsumeIntegralInRange<int>(0, 40);
    for (char byte : reply) {
        rx.emplace_back(at, byte);
        at += byteGapMs;
    }
    std::stable_sort(rx.begin(), rx.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

namespace serial {

std::string systemErrorText(int errorCode)
{
    return std::strerror(errorCode);
}

struct SerialPort::Impl {
    int unused = 0;
};

void SerialPort::ImplDeleter::operator()(Impl* impl) const
{
    memoryLine().open = false;
    memoryLine().rx.clear();  // nothing is left for the next open
    delete impl;
}

std::string SerialPort::devicePathFor(const std::string& portName)
{
    return "memory:" + portName;
}

void SerialPort::open()
{
    requireClosed();
    MemoryLine& line = memoryLine();
    if (fails(12)) {
        static const SerialFault causes[] = {SerialFault::NotFound, SerialFault::InUse, SerialFault::PermissionDenied,
                                             SerialFault::NotADevice, SerialFault::RateRefused,
                                             SerialFault::SettingsRefused, SerialFault::IoError};
        const SerialFault cause = line.input.PickValueInArray(causes);
        raiseSerialError(cause, "Error accessing specified device", line.input.ConsumeIntegral<int>());
    }
    m_impl.reset(new Impl);
    line.open = true;
    ++line.openCount;
}

int SerialPort::write(const char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    if (fails(64))
        raiseSerialError(SerialFault::IoError, "Write error", 5);
    if (fails(64))
        return -1;  // the driver took nothing in time
    MemoryLine& line = memoryLine();
    const std::string command(buffer, std::size_t(count));
    line.written += command;
    line.answer(command);
    return count;
}

int SerialPort::read(char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    if (fails(128))
        raiseSerialError(SerialFault::IoError, "Read error", 5);
    MemoryLine& line = memoryLine();
    const int n = std::min(count, line.arrived());
    for (int i = 0; i < n; ++i) {
        buffer[i] = line.rx.front().second;
        line.rx.pop_front();
    }
    return n;
}

// The line's clock moves with the fuzzer's waits alone: the component's own waits look at
// what has arrived by then, without waiting.
int SerialPort::waitForInput(int, Clock::time_point)
{
    return inputQueueCount();
}

bool SerialPort::drainOutput(Clock::time_point)
{
    return isOpen();
}

int SerialPort::inputQueueCount() const
{
    return isOpen() ? memoryLine().arrived() : -1;
}

int SerialPort::outputQueueCount() const
{
    return isOpen() ? 0 : -1;
}

bool SerialPort::isDsrOn() const
{
    return isOpen() && memoryLine().input.ConsumeBool();
}

bool SerialPort::isCtsOn() const
{
    return isOpen() && memoryLine().input.ConsumeBool();
}

void SerialPort::setDtr(bool)
{
    requireOpen();
    if (fails(128))
        raiseSerialError(SerialFault::IoError, "Error setting the DTR line", 5);
}

// A memory line has no other holders: no look is ever made.
void SerialPort::HolderPassDeleter::operator()(HolderPass*) const {}

bool SerialPort::holderLookPending() const
{
    return false;
}

void SerialPort::continueHolderLook(Clock::time_point) {}

std::optional<SerialError> SerialPort::finishHolderLook()
{
    return std::nullopt;
}

}  // namespace serial
