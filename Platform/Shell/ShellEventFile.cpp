/*
 * Turns a text script of timed shell events into a queue and hands the events out as frames pass.
 * Loading reads the file whole, splits it into lines and words, lets a reader chosen by the verb
 * fill in each input event, and appends what is accepted to m_Events. A bad line is logged and
 * skipped without stopping the rest. The taking methods share one cursor, m_Next, so an event
 * taken by either is gone for both.
 */
#include "Platform/Shell/ShellEventFile.h"
#include <sys/stat.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/Shell/ShellTextInput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
struct VerbName
{
    const char* name;
    ShellEvent::Verb verb;
    bool takesArgument;
    // Input verbs read their own arguments.
    bool input = false;
};
// Input rows leave takesArgument false, so Parse does not overwrite an argument their reader
// stored. A new input row also needs a case in ReadInput, whose default accepts the line and
// ignores its arguments.
const VerbName kVerbs[] = {
    {"resign", ShellEvent::kResign, false},           {"activate", ShellEvent::kActivate, false},
    {"background", ShellEvent::kBackground, false},   {"foreground", ShellEvent::kForeground, false},
    {"memory-warning", ShellEvent::kMemoryWarning, false}, {"terminate", ShellEvent::kTerminate, false},
    {"open-url", ShellEvent::kOpenURL, true},
    {"touch", ShellEvent::kTouch, false, true},          {"tilt", ShellEvent::kTilt, false, true},
    {"shake", ShellEvent::kShake, false, true},          {"pad", ShellEvent::kPad, false, true},
    {"text", ShellEvent::kText, false, true},            {"key", ShellEvent::kKey, false, true},
    {"local-notification", ShellEvent::kLocalNotification, false, true},
    {"orientation", ShellEvent::kOrientation, false, true},  {"resize", ShellEvent::kResize, false, true},
    {"movie", ShellEvent::kMovie, false, true}};

// A script this large is no event script; reading it would only hold memory.
constexpr size_t kMaxFileSize = 16u << 20;

bool IsBlank(char c)
{
    // The carriage return counts as blank so that lines ending in CR LF give the same words as
    // lines ending in LF.
    return c == ' ' || c == '\t' || c == '\r';
}

// The words of a line up to its comment.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    // A # ends the line even inside a word: "5 text a#b c" gives 5, text and a. After trailing
    // blanks start equals i, so no empty word is stored.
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
    // Eighteen digits stay below the largest 64-bit value, about 9.2e18, so strtoll cannot
    // overflow.
    if (word.empty() || word.size() > 18)
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    frame = strtoll(word.c_str(), nullptr, 10);
    return true;
}

// A whole number with an optional sign, within range.
bool ParseInteger(const std::string& word, long long minimum, long long maximum, long long& out)
{
    // One sign at most is taken off: "-12" leaves "12", negated below, while "-" leaves an empty
    // word and "+-5" leaves "-5", both refused by ParseFrame. Its limit of 18 digits holds here
    // too, whatever maximum is passed.
    const size_t start = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    long long value = 0;
    if (!ParseFrame(word.substr(start), value))
        return false;
    if (start == 1 && word[0] == '-')
        value = -value;
    if (value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// A finite number, the whole word.
bool ParseNumber(const std::string& word, double& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = strtod(word.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" leaves end at the x. "inf" and
    // "nan" do parse and are refused by isfinite; "1e999" sets ERANGE, which is why errno is
    // cleared first.
    if (end == nullptr || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Callers check the number of words first, since the index is not checked here. Values before a
// bad one are already written by then; Parse drops the whole event.
bool ParseNumbers(const std::vector<std::string>& words, size_t first, size_t count, double* out)
{
    for (size_t i = 0; i < count; ++i)
        if (!ParseNumber(words[first + i], out[i]))
            return false;
    return true;
}

// The position in this table becomes event.phase, so "moved" gives 1 and reordering changes the
// numbers stored. ReadTouch's loop counts five entries.
const char* const kTouchPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};

// The arguments of a touch line (words from index 2); the problem, or null.
const char* ReadTouch(const std::vector<std::string>& words, ShellEvent& event)
{
    if (words.size() != 6 && words.size() != 7)
        return "a touch takes an id, a phase, x, y and an optional tap count";
    if (!ParseInteger(words[2], -(1LL << 62), 1LL << 62, event.touchId))
        return "its touch id is not a whole number";
    event.phase = -1;
    for (int i = 0; i < 5; ++i)
        if (words[3] == kTouchPhases[i])
            event.phase = i;
    if (event.phase < 0)
        return "its touch phase is unknown";
    if (!ParseNumbers(words, 4, 2, event.values))
        return "its touch position is not a pair of numbers";
    long long taps = 0;
    if (words.size() == 7 && !ParseInteger(words[6], 0, 1000000, taps))
        return "its tap count is not a whole number";
    event.taps = int(taps);
    return nullptr;
}

// Words 0 to 3 are frame, verb, pad number and action, so an action's arguments start at word 4.
// Each action checks their count before it reads them.
const char* ReadPad(const std::vector<std::string>& words, ShellEvent& event)
{
    long long pad = 0;
    if (words.size() < 4 || !ParseInteger(words[2], 0, 1000000, pad))
        return "a pad line takes a pad number and an action";
    event.pad = int(pad);
    const std::string& action = words[3];
    const size_t arguments = words.size() - 4;
    if (action == "connect")
    {
        if (arguments == 0)
            return "a pad connects with a name";
        event.padAction = ShellEvent::kPadConnect;
        std::string name = words[4];
        for (size_t i = 5; i < words.size(); ++i)
            name += " " + words[i];
        event.name = name.c_str();
        return nullptr;
    }
    if (action == "disconnect" || action == "pause")
    {
        if (arguments != 0)
            return "its pad action takes no argument";
        event.padAction = action == "pause" ? ShellEvent::kPadPause : ShellEvent::kPadDisconnect;
        return nullptr;
    }
    if (action == "button")
    {
        if (arguments != 2 && arguments != 3)
            return "a pad button takes an element, 0 or 1 and an optional value";
        if (words[5] != "0" && words[5] != "1")
            return "a pad button is 0 or 1";
        event.padAction = ShellEvent::kPadButton;
        event.name = words[4].c_str();
        event.pressed = words[5] == "1";
        // Without a value the button is fully on or off; a value replaces that 1 or 0: "7 pad 0
        // button a 1 0.5" gives pressed true and 0.5.
        event.values[0] = event.pressed ? 1.0 : 0.0;
        if (arguments == 3 && !ParseNumber(words[6], event.values[0]))
            return "its button value is not a number";
        return nullptr;
    }
    if (action == "stick")
    {
        if (arguments != 3 || (words[4] != "left" && words[4] != "right"))
            return "a pad stick takes left or right, x and y";
        event.padAction = ShellEvent::kPadStick;
        event.stick = words[4] == "right" ? 1 : 0;
        return ParseNumbers(words, 5, 2, event.values) ? nullptr : "its stick position is not a pair of numbers";
    }
    if (action == "gravity")
    {
        if (arguments != 3)
            return "a pad gravity takes x, y and z";
        event.padAction = ShellEvent::kPadGravity;
        return ParseNumbers(words, 4, 3, event.values) ? nullptr : "its gravity is not three numbers";
    }
    return "its pad action is unknown";
}

// The words from the third on, joined by one blank.
bool JoinRest(const std::vector<std::string>& words, ShellEvent& event)
{
    if (words.size() < 3)
        return false;
    std::string text = words[2];
    for (size_t i = 3; i < words.size(); ++i)
        text += " " + words[i];
    event.argument = text.c_str();
    return true;
}

const char* ReadKey(const std::vector<std::string>& words, ShellEvent& event)
{
    // The two tables pair up by index, so an entry added to one needs its partner at the same
    // place in the other, and the loop's count raised. The code travels in event.count.
    static const char* const kKeys[] = {"return", "escape", "backspace"};
    static const ShellTextKey kCodes[] = {kShellTextKeyReturn, kShellTextKeyEscape, kShellTextKeyBackspace};
    if (words.size() != 3)
        return "a key line takes return, escape or backspace";
    for (int i = 0; i < 3; ++i)
        if (words[2] == kKeys[i])
        {
            event.count = kCodes[i];
            return nullptr;
        }
    return "its key is not return, escape or backspace";
}

// A view larger than this is no screen; the surfaces it would make only hold memory.
constexpr long long kMaxViewPoints = 16384;

const char* ReadResize(const std::vector<std::string>& words, ShellEvent& event)
{
    if (words.size() != 4)
        return "a resize takes a width and a height";
    long long size[2] = {0, 0};
    // The message spells out the upper bound, so it must change together with kMaxViewPoints.
    for (int i = 0; i < 2; ++i)
        if (!ParseInteger(words[2 + i], 1, kMaxViewPoints, size[i]))
            return "its size is not two whole numbers from 1 to 16384";
    event.values[0] = double(size[0]);
    event.values[1] = double(size[1]);
    return nullptr;
}

const char* ReadInput(const std::vector<std::string>& words, ShellEvent& event)
{
    // The verb picks the reader, so Parse sets it before the call. Null means the line is
    // accepted; a text is the reason logged for skipping it.
    switch (event.verb)
    {
        case ShellEvent::kTouch:
            return ReadTouch(words, event);
        case ShellEvent::kTilt:
            if (words.size() != 5)
                return "a tilt takes x, y and z";
            return ParseNumbers(words, 2, 3, event.values) ? nullptr : "its tilt is not three numbers";
        case ShellEvent::kShake:
            if (words.size() != 4)
                return "a shake takes a frame count and an amplitude";
            if (!ParseInteger(words[2], 0, 1000000, event.count))
                return "its frame count is not a whole number";
            return ParseNumber(words[3], event.values[0]) ? nullptr : "its amplitude is not a number";
        case ShellEvent::kPad:
            return ReadPad(words, event);
        case ShellEvent::kText:
            return JoinRest(words, event) ? nullptr : "a text line takes the text";
        case ShellEvent::kKey:
            return ReadKey(words, event);
        case ShellEvent::kLocalNotification:
            return JoinRest(words, event) ? nullptr : "a local notification takes its text";
        case ShellEvent::kOrientation:
            if (words.size() != 3)
                return "an orientation line takes one orientation, 1 to 4";
            return ParseInteger(words[2], 1, 4, event.count) ? nullptr : "its orientation is not 1, 2, 3 or 4";
        case ShellEvent::kResize:
            return ReadResize(words, event);
        case ShellEvent::kMovie:
            // The path is a single word: "3 movie my clip" is refused because its fourth word is
            // not cancel. Whether cancel was given travels in event.pressed.
            if ((words.size() != 3 && words.size() != 4) || (words.size() == 4 && words[3] != "cancel"))
                return "a movie line takes a path and an optional \"cancel\"";
            event.argument = words[2].c_str();
            event.pressed = words.size() == 4;
            return nullptr;
        default:
            return nullptr;
    }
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
        // Blank and comment lines do not count as skipped, but they were numbered above, so logged
        // line numbers match the file.
        if (words.empty())
            continue;
        const char* problem = nullptr;
        ShellEvent event;
        event.line = lineNumber;
        const VerbName* verb = nullptr;
        // This comes first because the number parsers work on C strings, which end at a NUL: "1",
        // a NUL and more would read as 1. The whole line is searched, its comment included.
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
            else if (verb->input)
            {
                event.verb = verb->verb;
                problem = ReadInput(words, event);
            }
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
        // A refused line does not get here, so its frame sets no bar: after 10, a refused line at
        // 900 still lets a line at 20 in. Equal frames are allowed and keep their order in the
        // script.
        lastFrame = event.frame;
        m_Events.push_back(event);
    }
    return skipped;
}

// False means the file could not be read whole, and m_Events is then unchanged. Lines skipped by
// Parse are logged but do not make the load fail.
bool ShellEventFile::Load(const core::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    ZELKO_FAIL_IF(file == nullptr, false, "The input events file '%s' cannot be read: %s", path.c_str(), strerror(errno));
    // A folder opens for reading and fails at the first read: it is named for what it is.
    struct stat status;
    const bool folder = fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
    if (folder)
        fclose(file);
    ZELKO_FAIL_IF(folder, false, "The input events file '%s' cannot be read: it is a folder", path.c_str());
    std::string text;
    char buffer[4096];
    // Reading stops after the chunk that passes the limit, so at most 4096 bytes beyond it are
    // held; a file of exactly 16 MB is accepted.
    for (size_t n; text.size() <= kMaxFileSize && (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, n);
    const bool failed = ferror(file) != 0;
    fclose(file);
    ZELKO_FAIL_IF(failed || text.size() > kMaxFileSize, false, "The input events file '%s' cannot be read: %s", path.c_str(),
                  failed ? "read error" : "larger than 16 MB");
    // Marks where this file's events begin, so that movie paths from an earlier load are not given
    // a folder again.
    const size_t first = m_Events.size();
    Parse(text.data(), text.size(), path.c_str());
    // A movie's relative path is the events file's folder's.
    const std::string eventsPath(path.c_str());
    const size_t slash = eventsPath.rfind('/');
    // The slash is kept: with "runs/a.txt" a movie "clip" becomes "runs/clip". With no slash the
    // folder is empty and the path stays as written.
    const std::string eventsFolder = slash == std::string::npos ? std::string() : eventsPath.substr(0, slash + 1);
    for (size_t i = first; i < m_Events.size(); ++i)
        if (m_Events[i].verb == ShellEvent::kMovie && !m_Events[i].argument.empty() && m_Events[i].argument[0] != '/')
            m_Events[i].argument = (eventsFolder + m_Events[i].argument.c_str()).c_str();
    return true;
}

// Frames at or below the given one are due, so events of frames the caller jumped over come late
// rather than never. With events at 3, 5 and 9, TakeDue(6) gives the first two and a later
// TakeDue(9) the last.
std::vector<ShellEvent> ShellEventFile::TakeDue(long long frame)
{
    std::vector<ShellEvent> due;
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
        due.push_back(m_Events[m_Next++]);
    return due;
}

// Call this before TakeDue, which would take the events of frame 0 itself. It looks at the next
// event alone, so another event ahead of the notification makes it return false with text
// untouched, and the notification then comes out of TakeDue.
bool ShellEventFile::TakeLaunchNotification(core::string& text)
{
    if (m_Next >= m_Events.size() || m_Events[m_Next].frame != 0 || m_Events[m_Next].verb != ShellEvent::kLocalNotification)
        return false;
    text = m_Events[m_Next++].argument;
    return true;
}
