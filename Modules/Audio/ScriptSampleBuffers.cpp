/*
 * Holds two managed float arrays that are allocated together and then handed out repeatedly under
 * different lengths, so a request needs no new managed allocation. Allocate records each array's
 * capacity, and Resized uses it as the upper bound for later requests.
 */
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

namespace
{
ScriptingArrayPtr NewFloatArray(int32_t length)
{
    return NewScriptingArray(GetCorlibClass("System", "Single"), int32_t(sizeof(float)), length);
}
} // namespace

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    m_ReaderArray.Release();
    m_FilterArray.Release();
}

void ScriptSampleBuffers::Allocate(audiokit::System* system)
{
    if (system == nullptr)
        return;
    // Both locks are held while the arrays and capacities are replaced. Code that needs both must
    // take them in this order, filter before reader, or two threads can deadlock.
    std::lock_guard<std::recursive_mutex> filter(m_FilterLock);
    std::lock_guard<std::recursive_mutex> reader(m_ReaderLock);
    unsigned int blockLength = 0;
    int outputChannels = 0, maxInputChannels = 0;
    system->getDSPBufferSize(&blockLength, nullptr);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    m_ReaderArray.Release();
    m_ReaderCapacity = kReaderCapacity;
    m_ReaderArray.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(NewFloatArray(m_ReaderCapacity)));
    m_FilterArray.Release();
    // Room for one block at the larger channel count: 1024 frames with 2 outputs and 6 input
    // channels give 6144 floats.
    m_FilterCapacity = int32_t(blockLength) * (outputChannels > maxInputChannels ? outputChannels : maxInputChannels);
    m_FilterArray.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(NewFloatArray(m_FilterCapacity)));
}

ScriptingArrayPtr ScriptSampleBuffers::Resized(const ScriptingGCHandle& handle, int32_t capacity, int32_t length)
{
    auto array = reinterpret_cast<ScriptingArrayPtr>(handle.Resolve());
    if (array == nullptr)
        return nullptr;
    // The length word is all that changes, and never beyond the elements the array has.
    const int32_t visible = length < 0 ? 0 : length > capacity ? capacity : length;
    // With a capacity of 4096, asking for 1000 and then 5000 shows 1000 and then 4096 elements. It
    // is the same array both times, so an earlier result changes length too.
    if (GetScriptingArrayLength(array) != visible)
        *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(array) + 24) = visible;
    return array;
}

ScriptingArrayPtr ScriptSampleBuffers::GetReaderArray(int32_t length)
{
    return Resized(m_ReaderArray, m_ReaderCapacity, length);
}

ScriptingArrayPtr ScriptSampleBuffers::GetFilterArray(int32_t length)
{
    return Resized(m_FilterArray, m_FilterCapacity, length);
}
