#include "Runtime/Utilities/Argv.h"
#include <cstring>
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/StringUtilities.h"

static int s_ArgumentCount = 0;
static const char* const* s_Arguments = nullptr;
static bool s_BatchMode = false;
static bool s_TestRun = false;
static bool s_Automated = false;

static bool IsOptionArgument(const char* argument, const char* name)
{
    return argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

// An empty argument or a dash followed by something other than a digit or the end ends a list.
static bool EndsValueList(const char* argument)
{
    if (argument[0] == 0)
        return true;
    if (argument[0] != '-')
        return false;
    const char next = argument[1];
    return next != 0 && !(next >= '0' && next <= '9');
}

std::vector<core::string> GetCommandLineOptionValues(const core::string& name)
{
    std::vector<core::string> values;
    values.reserve(size_t(s_ArgumentCount));
    bool found = false;
    for (int i = 0; i < s_ArgumentCount; ++i)
    {
        const char* argument = s_Arguments[i];
        if (!found)
        {
            found = IsOptionArgument(argument, name.c_str());
            continue;
        }
        if (EndsValueList(argument))
            break;
        values.push_back(core::string(argument, kMemString));
    }
    return values;
}

bool HasCommandLineOption(const core::string& name)
{
    for (int i = 0; i < s_ArgumentCount; ++i)
        if (IsOptionArgument(s_Arguments[i], name.c_str()))
            return true;
    return false;
}

core::string GetCommandLineOptionValue(const core::string& name)
{
    std::vector<core::string> values = GetCommandLineOptionValues(name);
    return values.empty() ? core::string(kMemString) : values[0];
}

void ParseCommandLine(int argc, const char* const* argv)
{
    s_ArgumentCount = argv != nullptr ? argc : 0;
    s_Arguments = argv;

    s_BatchMode = HasCommandLineOption("batchmode");
    s_TestRun = HasCommandLineOption("runTests") || HasCommandLineOption("runEditorTests");
    s_Automated = HasCommandLineOption("automated");

    const core::string stackTraceType = GetCommandLineOptionValue("stackTraceLogType");
    if (stackTraceType == "None")
        SetAllStackTraceLogTypes(kStackTraceLogNone);
    else if (stackTraceType == "ScriptOnly")
        SetAllStackTraceLogTypes(kStackTraceLogScriptOnly);
    else if (stackTraceType == "Full")
        SetAllStackTraceLogTypes(kStackTraceLogFull);

    for (const core::string& typeName : GetCommandLineOptionValues("forceFullStacktrace"))
        for (int type = 0; type < kLogTypeCount; ++type)
            if (strcmp(typeName.c_str(), GetLogTypeName(static_cast<LogType>(type))) == 0)
                ForceStackTraceLogType(static_cast<LogType>(type), kStackTraceLogFull);
}

bool IsBatchMode() { return s_BatchMode; }
void SetBatchMode(bool batchMode) { s_BatchMode = batchMode; }
bool IsInteractiveSession() { return !s_BatchMode && !s_Automated && !s_TestRun; }

// Run-mode queries the audio and particle start-up consult; this player always answers no.
bool ShouldUseNoSoundOutput() { return false; }
bool ShouldSkipParticleTypeSetup() { return false; }
