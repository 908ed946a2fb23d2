#pragma once

// A serial port for a program that cannot run under the umockdev preload (a Windows
// program under Wine): a plain pty, /dev/pts/N, whose modem lines live here.
//
// A pty has no modem lines, so the program runs with the preload of
// wine/pty_lines_preload.cpp (environment()), which sends each TIOCMGET, TIOCMBIS,
// TIOCMBIC and TIOCMSET on this pty to the port's line socket; a thread here answers
// from a ModemLines, so a CableOnPort on the port shows its DSR and CTS and sees DTR and
// RTS as on a UsbTestbed port. The lines start low (the preload cannot see opens).

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sim {

class ModemLines;

class PtyPort {
public:
    // Opens a fresh pty and the line socket in `socketDir`. Throws std::runtime_error.
    explicit PtyPort(const std::string& socketDir);
    // Stops the line thread and closes the cable's end: destroy it only after every
    // program that may hold the port has ended.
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
    void serveLines();

    std::string m_path;
    std::string m_socketPath;
    int m_masterFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_heldSlave = -1;  // keeps the pty hung up after unplug()
    std::shared_ptr<ModemLines> m_lines;
    std::thread m_thread;
};

}  // namespace sim
