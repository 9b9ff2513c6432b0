#pragma once
// Where the builder keeps what lives for a whole build: its parsed sources, the documents it
// makes, the records of files, objects and scopes. A build's worth of them does not fit the
// thread's scratch block, and overflowing it puts every such block in the temporary overflow,
// which tracks each one; so they live under the default label, and their JSON in long-lived
// documents. Main thread, like the builder.
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Memory/MemoryManager.h"

constexpr MemLabelId kMemBuildRecords = kMemDefault;

// A document of the build: free it with ZELKO_DELETE(document, kMemBuildRecords).
inline JSONDocument* NewBuildDocument()
{
    return ZELKO_NEW(JSONDocument, kMemBuildRecords)(&JSONAllocator::LongLived());
}
