#pragma once
#include "Runtime/Utilities/CoreString.h"

// Posts a message only the first time the same (message, mode, instance ID) is seen, until
// ClearLogOnceMessages. Before the registry's initialize pass and after its cleanup pass every
// call logs. Any thread: the set of seen messages has a lock of its own.
void LogMessageOnce(const core::string& message, int mode, int instanceID = 0);
void ClearLogOnceMessages();
