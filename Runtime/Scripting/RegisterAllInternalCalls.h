#pragma once

// Registers every internal call the managed scripting API reaches native code through; the
// first step of the runtime's start. Main thread, once.
void RegisterAllInternalCalls();
