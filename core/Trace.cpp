#include "Trace.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace core {

namespace {

std::mutex g_mutex;
std::shared_ptr<TraceSink> g_sink;

// Lines go out as they come, so a trace is whole up to the moment a program was stopped.
class TraceFile : public TraceSink {
public:
    explicit TraceFile(std::FILE* file) : m_file(file) {}
    ~TraceFile() override { std::fclose(m_file); }
    void record(const std::string& what, const std::string& detail) override
    {
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start);
        std::fprintf(m_file, "%.1f\t%s\t%s\n", elapsed.count(), what.c_str(), detail.c_str());
        std::fflush(m_file);
    }

private:
    std::FILE* m_file;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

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
    if (g_sink)
        g_sink->record(what, detail);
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

bool startTraceFile(const std::string& path, const std::string& heading)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    setTrace(std::make_shared<TraceFile>(file));
    traceEvent("trace", heading);
    return true;
}

}  // namespace core
