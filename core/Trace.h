// A record for support: every open and close, command, reply and line change of the
// command channel with its time, written only where the user asked for it (--trace FILE).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace core {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // `what` is the kind of event ("open", "send", "reply", "line", "close", ...),
    // `detail` what it carried, in printable form. False when the sink can take no more
    // (its file cannot be written): the process's trace ends there.
    virtual bool record(const std::string& what, const std::string& detail) = 0;
};

// The process's trace: every command channel records to it. Nothing is recorded until one
// is set; an empty pointer stops the recording.
void setTrace(std::shared_ptr<TraceSink> sink);
void traceEvent(const std::string& what, const std::string& detail);
bool tracing();

// Bytes as they went over the line: printable characters as they are, others escaped
// ("USBRV60\r" as "USBRV60\\r"), in double quotes.
std::string traceBytes(const std::string& bytes);

// Starts the process's trace in `path` (replaced if it exists): one line per event, its
// time in milliseconds since the start, a tab, the event, a tab, its detail; the first
// event is "trace" with `heading`, then the header: "date" (UTC, "2026-12-30T17:23:50Z"),
// "program" (`program` and the build's version) and "platform" (the system and processor
// the program runs on, and the build's word size). False (and no trace) when the file
// cannot be opened.
// Every write is checked: the first that fails (a full disk, a FIFO whose reader has gone)
// stops the trace, and `program` says so once on standard error; the program goes on
// without it. A closed pipe does not end the program (ClosedPipes.h).
// Empty when the trace started; otherwise why the file cannot be written ("No such file or
// directory", "nobody reads the FIFO: start its reader first"), and no trace. The open
// never waits: a FIFO without a reader is refused at once.
std::string startTraceFile(const std::string& path, const std::string& program, const std::string& heading);

// `path` opened for the trace as startTraceFile says, or nullptr and why not. One file
// per platform.
std::FILE* openTraceFile(const std::string& path, std::string& problem);

// Ends the process's trace with how the run ended: "verdict" with what the user was told
// last (escaped as traceBytes does), then "exit" with the program's exit status. Nothing
// when no trace runs.
void endTrace(const std::string& verdict, int exitStatus);

// "Linux 6.1.0-18-amd64 x86_64, 64-bit build": what the header's "platform" says. One file
// per platform.
std::string tracePlatform();

}  // namespace core
