#include "Trace.h"

#include "ClosedPipes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace core {

namespace {

std::mutex g_mutex;
std::shared_ptr<TraceSink> g_sink;

// Lines go out as they come, so a trace is whole up to the moment a program was stopped.
class TraceFile : public TraceSink {
public:
    TraceFile(std::FILE* file, std::string path, std::string program)
        : m_file(file), m_path(std::move(path)), m_program(std::move(program))
    {
    }
    ~TraceFile() override { std::fclose(m_file); }
    bool record(const std::string& what, const std::string& detail) override
    {
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start);
        errno = 0;
        if (std::fprintf(m_file, "%.1f\t%s\t%s\n", elapsed.count(), what.c_str(), detail.c_str()) >= 0 &&
            std::fflush(m_file) == 0)
            return true;
        tellStopped(errno != 0 ? errno : EIO);
        return false;
    }

private:
    // Standard error may be gone too: then nobody is told, and the program still goes on.
    void tellStopped(int failure) const
    {
        std::fprintf(stderr, "%s: tracing stopped: cannot write the trace %s (%s)\n", m_program.c_str(),
                     m_path.c_str(), std::strerror(failure));
    }

    std::FILE* m_file;
    const std::string m_path;
    const std::string m_program;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The moment the trace starts, in UTC: a trace read on another machine names the same time.
std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

void setTrace(std::shared_ptr<TraceSink> sink)
{
    const std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

bool tracing()
{
    const std::lock_guard lock(g_mutex);
    return g_sink != nullptr;
}

void traceEvent(const std::string& what, const std::string& detail)
{
    const std::lock_guard lock(g_mutex);
    if (g_sink && !g_sink->record(what, detail))
        g_sink.reset();
}

std::string traceBytes(const std::string& bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '"' || c == '\\')
            text += std::string("\\") + c;
        else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else
            text += c;
    }
    return text + "\"";
}

std::string startTraceFile(const std::string& path, const std::string& program, const std::string& heading)
{
    keepRunningOnClosedPipes();
    std::string problem;
    std::FILE* file = openTraceFile(path, problem);
    if (!file)
        return problem.empty() ? "it cannot be opened" : problem;
    setTrace(std::make_shared<TraceFile>(file, path, program));
    traceEvent("trace", heading);
    traceEvent("date", utcNow());
    traceEvent("program", program + " " + TARVO_VERSION);
    traceEvent("platform", tracePlatform());
    return {};
}

void endTrace(const std::string& verdict, int exitStatus)
{
    traceEvent("verdict", traceBytes(verdict));
    traceEvent("exit", std::to_string(exitStatus));
    setTrace(nullptr);
}

}  // namespace core
