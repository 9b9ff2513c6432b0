#pragma once
// What the platform's crash report says about a managed exception that nothing caught: a flag and
// three texts in the order the managed handler gave them. Written once, on the main thread, right
// before the process ends; the texts are never freed.
#include "Runtime/Scripting/ScriptingTypes.h"

struct ManagedExceptionCrashRecord
{
    bool managedExceptionRecorded;
    const char* texts[3];
};

const ManagedExceptionCrashRecord& GetManagedExceptionCrashRecord();

// Sets the flag and stores heap copies of the three texts (a null string gives "").
void RecordManagedExceptionForCrashReport(ScriptingStringPtr first, ScriptingStringPtr second, ScriptingStringPtr third);
