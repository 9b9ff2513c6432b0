/*
 * Copies what the global log callback delivers into a static list that a test reads through
 * Entries(). The constructor empties the list before it registers the callback, and the destructor
 * only unregisters it, so the entries stay until the next recorder starts. The list is shared by
 * all instances, so two recorders should not live at once.
 */
#pragma once
// Records every log entry (and silences the console) while it lives.
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/Tests/ConsoleCapture.h"
#include <string>
#include <vector>

class LogRecorder
{
public:
    struct Entry
    {
        std::string message;
        std::string strippedStackTrace;
        std::string stackTrace;
        std::string file;
        int line;
        int mode;
        int instanceID;
    };

    LogRecorder()
    {
        s_Entries.clear();
        GetGlobalCallbacks().log.Register(&Record);
    }
    ~LogRecorder() { GetGlobalCallbacks().log.Unregister(&Record); }

    const std::vector<Entry>& Entries() const { return s_Entries; }
    const ConsoleCapture& Console() const { return m_Console; }

private:
    static void Record(const LogEntry& entry, int, bool)
    {
        // A null string is stored as an empty one, because std::string cannot be built from null.
        s_Entries.push_back(Entry{entry.message ? entry.message : "",
                                  entry.strippedStackTrace ? entry.strippedStackTrace : "",
                                  entry.stackTrace ? entry.stackTrace : "", entry.file ? entry.file : "", entry.line,
                                  entry.mode, entry.instanceID});
    }

    // Being a member, it is constructed before the constructor's body registers the callback.
    ConsoleCapture m_Console;
    static inline std::vector<Entry> s_Entries;
};
