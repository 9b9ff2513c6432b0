#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Logging/LogSystem.h"

// Records every console line of the log (channel and formatted text) while it lives, instead of
// printing it, and restores the log's default stack-trace settings around the capture.
class ConsoleCapture
{
public:
    struct Line
    {
        int channel;
        std::string text;
    };

    ConsoleCapture()
    {
        s_Lines.clear();
        ResetStackTraceSettings();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture()
    {
        SetConsoleHook(nullptr);
        ResetStackTraceSettings();
    }

    const std::vector<Line>& Lines() const { return s_Lines; }
    void Clear() { s_Lines.clear(); }

    static void ResetStackTraceSettings()
    {
        static const int kDefaults[kLogTypeCount] = { 1, 1, 1, 0, 1, 1 };
        for (int i = 0; i < kLogTypeCount; ++i)
        {
            ForceStackTraceLogType(static_cast<LogType>(i), kStackTraceLogNotForced);
            SetStackTraceLogType(static_cast<LogType>(i), kDefaults[i]);
        }
    }

private:
    static int Hook(int channel, const char* format, va_list arguments)
    {
        char buffer[4096];
        vsnprintf(buffer, sizeof(buffer), format, arguments);
        s_Lines.push_back(Line{channel, buffer});
        return 0;
    }
    static inline std::vector<Line> s_Lines;
};
