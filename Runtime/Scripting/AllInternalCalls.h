#pragma once
// Every internal call of the managed scripting API, registered in one pass from the generated
// table before any managed code runs. Calls whose implementation has not arrived are registered
// to stand-ins that raise NotImplementedException naming the call, so every name always
// resolves. Main thread, once, at the start of the managed runtime.
#include <cstddef>

void RegisterAllInternalCalls();

// The table in registration order: names without argument lists.
size_t GetAllInternalCallCount();
const char* GetAllInternalCallName(size_t index);
bool IsInternalCallPending(size_t index);
