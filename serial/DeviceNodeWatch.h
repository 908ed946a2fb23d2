// A watch on one port's device node that can vouch that no other program has the port open,
// so that an open need not make the full look for other holders (a pass over every process's
// descriptors, which costs hundreds of milliseconds on a crowded machine).
//
// On Linux it is an inotify watch on the node: it counts the opens and closes of the node,
// and this program tells it of its own. It vouches while, since a full look that found
// nobody, every open and close of the node was this program's own, no event was lost (the
// kernel's queue overflowed) and the node is still the one it began on. An open of the same
// device through another node (a mknod copy, a container's /dev) reaches no watch on this
// one: that is the accepted limit of the vouch. On Windows the open itself shares the port
// with nobody, and the watch never vouches.
//
// Every call may come from any thread: the watch keeps its counts behind a lock.
//
//   auto watch = std::make_shared<DeviceNodeWatch>("/dev/ttyUSB0");  // when the port is listed
//   port.nodeWatch = watch;                                          // SerialPort.h
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace serial {

class DeviceNodeWatch {
public:
    // Starts watching the node `devicePath` leads to. A watch that cannot start is lost().
    explicit DeviceNodeWatch(std::string devicePath);
    ~DeviceNodeWatch();
    DeviceNodeWatch(const DeviceNodeWatch&) = delete;
    DeviceNodeWatch& operator=(const DeviceNodeWatch&) = delete;

    const std::string& devicePath() const { return m_devicePath; }

    // Whether no program but this one can have opened the node since the last full look
    // that found nobody (and there was one).
    bool vouches();
    // The watch can never vouch again: it could not start, or the node went or was
    // replaced. A new watch on the path watches what is there now.
    bool lost();

    // Where the watch stood as a full look began. A look that found nobody renews the vouch
    // from there: what opened the node meanwhile still counts against it.
    struct LookMark {
        bool valid = false;
        std::int64_t otherOpens = 0;
        std::int64_t otherCloses = 0;
        std::uint64_t overflows = 0;
    };
    LookMark lookBegins();
    void lookFoundNobody(const LookMark& mark);

    // This program opened the node (after an open() that succeeded), or closed what it
    // opened (after the close()).
    void ownOpen();
    void ownClose();

private:
    struct State;  // platform
    std::string m_devicePath;
    std::unique_ptr<State> m_state;
};

}  // namespace serial
