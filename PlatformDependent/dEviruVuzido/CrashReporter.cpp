/*
 * Keeps the flag and texts of a managed exception in one static record that the crash report reads
 * through the getter.
 */
#include "PlatformDependent/dEviruVuzido/CrashReporter.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstring>

namespace
{
// Read by the crash report after the process has ended; nothing resets it.
ManagedExceptionCrashRecord s_Record = {false, {nullptr, nullptr, nullptr}};
}

const ManagedExceptionCrashRecord& GetManagedExceptionCrashRecord()
{
    return s_Record;
}

void RecordManagedExceptionForCrashReport(ScriptingStringPtr first, ScriptingStringPtr second, ScriptingStringPtr third)
{
    s_Record.managedExceptionRecorded = true;
    const ScriptingStringPtr strings[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
    {
        const core::string text = ScriptingStringRefToUtf8(&strings[i]);
        // Copied to the heap because the converted text is destroyed at the end of each pass.
        s_Record.texts[i] = strdup(text.c_str());
    }
}
