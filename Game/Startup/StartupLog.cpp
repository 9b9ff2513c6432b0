#include "Game/Startup/StartupLog.h"
#include "Runtime/Logging/LogAssert.h"

const char* const StartupLog::kMessage = "StartupLog: the first scene has started";

// The managed logging API is not there yet, so the line goes to the engine log directly.
void StartupLog::Start()
{
    LogString(kMessage);
}

ZELKO_BEGIN_MANAGED_CLASS(StartupLog, "Assembly-CSharp.dll", "", "StartupLog", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
