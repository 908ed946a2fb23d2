// A machine as busy as a desktop with a browser: child processes that each hold a number
// of descriptors and sleep, for as long as the crowd lives.
#pragma once

#include <sys/types.h>
#include <vector>

namespace bench {

class ProcessCrowd {
public:
    // Returns once every process holds its descriptors; throws std::runtime_error when the
    // crowd cannot be made (the processes made so far are ended).
    ProcessCrowd(int processes, int descriptorsEach);
    ~ProcessCrowd();  // ends every process of the crowd and waits for it
    ProcessCrowd(const ProcessCrowd&) = delete;
    ProcessCrowd& operator=(const ProcessCrowd&) = delete;

private:
    void end();
    std::vector<pid_t> m_children;
};

}  // namespace bench
