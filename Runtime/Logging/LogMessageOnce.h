#pragma once
#include "Runtime/Utilities/CoreString.h"

// Posts a message only the first time the same (message, mode, instance ID) is seen, until
// ClearLogOnceMessages. Before the registry's initialize pass and after its cleanup pass every
// call logs. Main thread only: the set of seen messages has no lock.
void LogMessageOnce(const core::string& message, int mode, int instanceID = 0);
void ClearLogOnceMessages();
