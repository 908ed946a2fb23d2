#pragma once

// Bench ports held open by the harness itself, as the relay's serial software holds the
// cable's port once Activate has powered the relay: a plain open of the pty, with no lock,
// so the tool finds the port in use (and names tarvo_k7_sim as the program that has it)
// until it is released.

#include <map>
#include <string>

namespace harness {

class PortHolds {
public:
    PortHolds() = default;
    ~PortHolds();
    PortHolds(const PortHolds&) = delete;
    PortHolds& operator=(const PortHolds&) = delete;

    // Opens the other end of the pty whose cable end is `masterFd`. Throws
    // std::runtime_error when it cannot; holding a port twice changes nothing.
    void hold(const std::string& ttyName, int masterFd);
    // False when the port was not held.
    bool release(const std::string& ttyName);
    bool held(const std::string& ttyName) const { return m_descriptors.count(ttyName) > 0; }

private:
    std::map<std::string, int> m_descriptors;  // port name -> the descriptor that holds it
};

}  // namespace harness
