#pragma once
// The text of managed call stacks for the engine's log: the current stack one line per frame
// ("Namespace.Type:Method(Params)"), the message and combined trace of an exception and its
// inner exceptions, and the clean-up of a raw trace into the engine's compact form. Paths under
// the project folder become project-relative. Called on the logging thread; the project folder
// is written once at start-up and only read afterwards.
#include "Platform/ManagedRuntime/ManagedStackTrace.h"

namespace ZelkoEngine
{
    struct StackTraceUtility : ManagedObject
    {
        static ManagedString* s_ProjectFolder;

        static void StaticInitialize();
        static void SetProjectFolder(ManagedString* folder);
        static ManagedString* ExtractStackTrace();
        static ManagedString* FormatStackTrace(System::Diagnostics::StackTrace* trace);
        static bool IsSystemStacktraceType(ManagedObject* name);
        static void ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message, ManagedString** stackTrace);
        static ManagedString* PostprocessStacktrace(ManagedString* text, bool stripEngineInternalInformation);
        ZELKO_MANAGED_CLASS();
    };
}
