#pragma once

// Opens a port from another process that runs as an unprivileged user (nobody when the
// tests run as root, who would pass every exclusive-use and permission check), with the
// same umockdev testbed. The other process is this test program, started again with
// an argument that sends it to runChildOpen.

#include <string>

struct ChildOpenResult {
    bool opened = false;  // the open worked: the child closed the port again
    int errorCode = 0;    // serial::SerialError::errorCode, or errno of a plain open()
    std::string message;  // the serial::SerialError's message, or what went wrong with the child
};

enum class ChildOpener {
    Component,  // serial::SerialPort::open
    PlainOpen,  // open() alone, as a program that takes no lock
};

ChildOpenResult openAsUnprivilegedUser(const std::string& devicePath, ChildOpener opener);

// In main(): when argv asks for a child open, does it, prints the outcome and returns the
// exit status; otherwise returns -1.
int runChildOpen(int argc, char** argv);
