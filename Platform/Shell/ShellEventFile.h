#pragma once
#include <cstddef>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// The scripted events of a headless run ("-input-events <file>"): one event a line,
// "<frame> <verb> <arguments>", frames in non-decreasing order, "#" starting a comment. A line
// that is malformed (no frame number, a frame below the one before, a verb the reader does not
// know, missing or extra arguments) is reported once with the file and line number and skipped;
// the other lines still count. Main thread.
struct ShellEvent
{
    enum Verb
    {
        kResign,
        kActivate,
        kBackground,
        kForeground,
        kMemoryWarning,
        kTerminate,
        kOpenURL
    };
    long long frame = 0;
    Verb verb = kResign;
    // The URL of open-url.
    core::string argument;
    int line = 0;
};

class ShellEventFile
{
public:
    // Reads the events of text; sourceName names it in reports. Returns the number of lines skipped.
    int Parse(const char* text, size_t size, const char* sourceName);
    // Reads the file; false, with the reason logged, when it cannot be read.
    bool Load(const core::string& path);

    // The events due at the start of that tick, in file order; each is handed out once.
    std::vector<ShellEvent> TakeDue(long long frame);
    size_t GetPendingCount() const { return m_Events.size() - m_Next; }

private:
    std::vector<ShellEvent> m_Events;
    size_t m_Next = 0;
};
