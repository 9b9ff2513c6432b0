#pragma once
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Logging/LogSystem.h"

// Records, while it lives, every log entry and every console line, and keeps those lines off the
// console. The log's stack-trace settings are back at their defaults at the start and at the end
// of a capture, so a test that changed them does not change what the next one records. Captures
// may nest: each hears everything posted while it lives. Entries may be posted from any thread;
// a capture is made and destroyed on one thread.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string strippedStackTrace;
        std::string stackTrace;
        std::string file;
        int line = 0;
        int mode = 0;
        int instanceID = 0;
    };
    struct Line
    {
        int channel = 0;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read these once the threads that post have finished or handed over to the reader.
    const std::vector<Entry>& Entries() const { return m_Entries; }
    const std::vector<Line>& Lines() const { return m_Lines; }
    // Every entry's message followed by a line break, in the order they were posted.
    std::string Text() const;
    // Every entry's message, in the order they were posted.
    std::vector<std::string> Messages() const;
    // The console lines that contain part.
    int CountLines(const std::string& part) const;
    void Clear();

    static void ResetStackTraceSettings();

private:
    static void OnLogEntry(const void* self, const LogEntry& entry, int type, bool mainThread);
    static int OnConsoleLine(int channel, const char* format, va_list arguments);

    // On the heap: captures live on test stacks, where a later test's mutex may take the same
    // address, and the thread sanitizer forgets a mutex only when its memory is freed.
    std::unique_ptr<std::mutex> m_MutexStorage = std::make_unique<std::mutex>();
    std::mutex& m_Mutex = *m_MutexStorage;
    std::vector<Entry> m_Entries;
    std::vector<Line> m_Lines;
};

// How often part occurs in text, without overlaps.
int CountOccurrences(const std::string& text, const std::string& part);
