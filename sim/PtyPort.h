#pragma once

// A serial port for a program that cannot run under the umockdev preload (a Windows
// program under Wine): a plain pty, /dev/pts/N, whose modem lines live here.
//
// A pty has no modem lines, so the program runs with the preload of
// wine/pty_lines_preload.cpp (environment()), which answers TIOCMGET, TIOCMBIS, TIOCMBIC
// and TIOCMSET on this pty from a word shared with this port (PtyLinesWire.h). A thread
// here keeps that word and a ModemLines in step every millisecond, so a CableOnPort on the
// port shows its DSR and CTS and sees DTR and RTS as on a UsbTestbed port. The lines start
// low (the preload cannot see opens); the same thread notices an open of the pty by its
// end's hang-up going away and tells the cable's reader (ModemLines::noticedOpen).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sim {

class ModemLines;

class PtyPort {
public:
    // Opens a fresh pty; the shared word's file goes into `stateDir`. Throws
    // std::runtime_error.
    explicit PtyPort(const std::string& stateDir);
    // Stops the thread and closes the cable's end: destroy it only after every program
    // that may hold the port has ended.
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // "/dev/pts/N", the path a program opens.
    const std::string& path() const { return m_path; }
    // The cable's end.
    int masterFd() const { return m_masterFd; }
    std::shared_ptr<ModemLines> modemLines() const { return m_lines; }
    // Variables the program under test needs beside the preload itself.
    std::vector<std::pair<std::string, std::string>> environment() const;

    // The cable is pulled out: line requests fail with EIO, the program reads end-of-file.
    void unplug();

private:
    void keepInStep();

    std::string m_path;
    std::string m_linesFile;
    int m_masterFd = -1;
    int m_heldSlave = -1;  // keeps the pty hung up after unplug()
    std::uint32_t* m_word = nullptr;  // the shared word, mapped
    std::shared_ptr<ModemLines> m_lines;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace sim
