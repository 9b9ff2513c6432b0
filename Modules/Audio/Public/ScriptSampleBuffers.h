#pragma once
// The two managed float arrays through which scripts see audio samples: one for clips' script
// readers (4096 floats) and one for script filters (block length x the larger of the output and
// the maximum input channel counts). Made ahead, so no callback allocates: a callback takes its
// lock, asks for its array at the length it needs (only the array's length word changes, never
// beyond the array's real length) and keeps the lock while it uses it. Allocate takes the filter
// lock, then the reader lock, so no callback sees an array being replaced. Callbacks run on the
// kit's threads; Allocate on the main thread.
#include <cstdint>
#include <mutex>
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace audiokit
{
class System;
}

class ScriptSampleBuffers
{
public:
    static constexpr int32_t kReaderCapacity = 4096;

    ScriptSampleBuffers() = default;
    ~ScriptSampleBuffers();
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    // New arrays for the system's current format; nothing without a system.
    void Allocate(audiokit::System* system);

    // The array with its visible length set to length, at most the capacity; null before Allocate.
    ScriptingArrayPtr GetReaderArray(int32_t length);
    ScriptingArrayPtr GetFilterArray(int32_t length);
    int32_t GetReaderCapacity() const { return m_ReaderCapacity; }
    int32_t GetFilterCapacity() const { return m_FilterCapacity; }

    std::recursive_mutex& FilterLock() { return m_FilterLock; }
    std::recursive_mutex& ReaderLock() { return m_ReaderLock; }

private:
    static ScriptingArrayPtr Resized(const ScriptingGCHandle& handle, int32_t capacity, int32_t length);

    ScriptingGCHandle m_ReaderArray;
    int32_t m_ReaderCapacity = 0;
    ScriptingGCHandle m_FilterArray;
    int32_t m_FilterCapacity = 0;
    std::recursive_mutex m_FilterLock;
    std::recursive_mutex m_ReaderLock;
};
