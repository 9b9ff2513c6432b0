#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// The console hook is one slot: the captures alive share it, and it is cleared when the last
// one ends.
std::mutex s_ActiveMutex;
std::vector<LogCapture*> s_Active;

std::string Copy(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
}

LogCapture::LogCapture()
{
    ResetStackTraceSettings();
    {
        std::lock_guard<std::mutex> lock(s_ActiveMutex);
        s_Active.push_back(this);
    }
    SetConsoleHook(&OnConsoleLine);
    GetGlobalCallbacks().log.Register(&OnLogEntry, this);
}

LogCapture::~LogCapture()
{
    GetGlobalCallbacks().log.Unregister(&OnLogEntry, this);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_ActiveMutex);
        s_Active.erase(std::find(s_Active.begin(), s_Active.end(), this));
        last = s_Active.empty();
    }
    if (last)
        SetConsoleHook(nullptr);
    ResetStackTraceSettings();
}

void LogCapture::ResetStackTraceSettings()
{
    static const int kDefaults[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
    for (int i = 0; i < kLogTypeCount; ++i)
    {
        ForceStackTraceLogType(static_cast<LogType>(i), kStackTraceLogNotForced);
        SetStackTraceLogType(static_cast<LogType>(i), kDefaults[i]);
    }
}

std::string LogCapture::Text() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string text;
    for (const Entry& entry : m_Entries)
    {
        text += entry.message;
        text += '\n';
    }
    return text;
}

std::vector<std::string> LogCapture::Messages() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> messages;
    for (const Entry& entry : m_Entries)
        messages.push_back(entry.message);
    return messages;
}

int LogCapture::CountLines(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return int(std::count_if(m_Lines.begin(), m_Lines.end(),
                             [&](const Line& line) { return line.text.find(part) != std::string::npos; }));
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
    m_Lines.clear();
}

namespace
{
// The default allocator's one-time notice of a block in its high address region comes when the
// process first meets such a block, which under the sanitizers is whenever that happens: it
// belongs to no test, so no capture records it (as an entry or as its console lines).
constexpr char kHighRegionNotice[] = "Using memoryadresses from more that 16GB of memory";
}

void LogCapture::OnLogEntry(const void* self, const LogEntry& entry, int, bool)
{
    if (entry.message != nullptr && std::strcmp(entry.message, kHighRegionNotice) == 0)
        return;
    LogCapture& capture = *const_cast<LogCapture*>(static_cast<const LogCapture*>(self));
    Entry copy;
    copy.message = Copy(entry.message);
    copy.strippedStackTrace = Copy(entry.strippedStackTrace);
    copy.stackTrace = Copy(entry.stackTrace);
    copy.file = Copy(entry.file);
    copy.line = entry.line;
    copy.mode = entry.mode;
    copy.instanceID = entry.instanceID;
    std::lock_guard<std::mutex> lock(capture.m_Mutex);
    capture.m_Entries.push_back(std::move(copy));
}

int LogCapture::OnConsoleLine(int channel, const char* format, va_list arguments)
{
    va_list measure;
    va_copy(measure, arguments);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        vsnprintf(text.data(), text.size() + 1, format, arguments);
    if (text.find(kHighRegionNotice) != std::string::npos)
        return 0; // the notice with its source line, printed at once
    std::lock_guard<std::mutex> lock(s_ActiveMutex);
    for (LogCapture* capture : s_Active)
    {
        std::lock_guard<std::mutex> own(capture->m_Mutex);
        capture->m_Lines.push_back(Line{channel, text});
    }
    return 0;
}

int CountOccurrences(const std::string& text, const std::string& part)
{
    if (part.empty())
        return 0;
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
        ++n;
    return n;
}
