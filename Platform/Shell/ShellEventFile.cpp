#include "Platform/Shell/ShellEventFile.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
struct VerbName
{
    const char* name;
    ShellEvent::Verb verb;
    bool takesArgument;
};
const VerbName kVerbs[] = {
    {"resign", ShellEvent::kResign, false},           {"activate", ShellEvent::kActivate, false},
    {"background", ShellEvent::kBackground, false},   {"foreground", ShellEvent::kForeground, false},
    {"memory-warning", ShellEvent::kMemoryWarning, false}, {"terminate", ShellEvent::kTerminate, false},
    {"open-url", ShellEvent::kOpenURL, true}};

// A script this large is no event script; reading it would only hold memory.
constexpr size_t kMaxFileSize = 16u << 20;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The words of a line up to its comment.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size() && line[i] != '#')
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Digits only, within range.
bool ParseFrame(const std::string& word, long long& frame)
{
    if (word.empty() || word.size() > 18)
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    frame = strtoll(word.c_str(), nullptr, 10);
    return true;
}
}

int ShellEventFile::Parse(const char* text, size_t size, const char* sourceName)
{
    int skipped = 0;
    long long lastFrame = 0;
    int lineNumber = 0;
    size_t position = 0;
    while (position < size)
    {
        const char* newline = static_cast<const char*>(memchr(text + position, '\n', size - position));
        const size_t end = newline != nullptr ? size_t(newline - text) : size;
        const std::string line(text + position, end - position);
        position = end + 1;
        ++lineNumber;
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const char* problem = nullptr;
        ShellEvent event;
        event.line = lineNumber;
        const VerbName* verb = nullptr;
        if (memchr(line.data(), '\0', line.size()) != nullptr)
            problem = "it holds a NUL byte";
        else if (!ParseFrame(words[0], event.frame))
            problem = "it does not begin with a frame number";
        else if (event.frame < lastFrame)
            problem = "its frame is below the frame of the line before";
        else if (words.size() < 2)
            problem = "it names no event";
        else
        {
            for (const VerbName& candidate : kVerbs)
                if (words[1] == candidate.name)
                    verb = &candidate;
            if (verb == nullptr)
                problem = "its event is unknown";
            else if (words.size() != (verb->takesArgument ? 3u : 2u))
                problem = verb->takesArgument ? "its event takes one argument" : "its event takes no argument";
        }
        if (problem != nullptr)
        {
            ErrorString(Format("%s:%d: the event line is skipped: %s", sourceName, lineNumber, problem).c_str());
            ++skipped;
            continue;
        }
        event.verb = verb->verb;
        if (verb->takesArgument)
            event.argument = words[2].c_str();
        lastFrame = event.frame;
        m_Events.push_back(event);
    }
    return skipped;
}

bool ShellEventFile::Load(const core::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        ErrorString(Format("The input events file '%s' cannot be read: %s", path.c_str(), strerror(errno)).c_str());
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; text.size() <= kMaxFileSize && (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, n);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed || text.size() > kMaxFileSize)
    {
        ErrorString(Format("The input events file '%s' cannot be read: %s", path.c_str(), failed ? "read error" : "larger than 16 MB").c_str());
        return false;
    }
    Parse(text.data(), text.size(), path.c_str());
    return true;
}

std::vector<ShellEvent> ShellEventFile::TakeDue(long long frame)
{
    std::vector<ShellEvent> due;
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
        due.push_back(m_Events[m_Next++]);
    return due;
}
