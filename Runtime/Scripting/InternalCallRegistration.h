#pragma once

// Registration of the engine's internal calls (native functions the managed code calls by name),
// with observers that hear of every registration made after they were added. Main thread, during
// start-up; the observer list is emptied at shutdown.

typedef void (*InternalCallObserver)(const char* name, const void* function);

void AddInternalCallObserver(InternalCallObserver observer);
// Tells every observer, in the order they were added, then registers the call.
void RegisterInternalCall(const char* name, const void* function);
