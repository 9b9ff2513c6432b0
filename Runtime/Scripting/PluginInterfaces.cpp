/*
 * Keeps a sorted list of C function tables keyed by 128-bit identifier and supplies two of them,
 * one for graphics and one for profiler callbacks. A plug-in's category or marker callback sits in
 * a slot that the profiler reaches through a forwarding function, while marker-event callbacks
 * become heap entries linked per marker. Those entries are unlinked at once but freed by later
 * profiler frames. The start-up and clean-up functions make and destroy the shared state; registry
 * and profiler-callback calls outside that span find null pointers and return early. The
 * shader-extension queries answer from fixed values and one configuration object.
 */
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Scripting/ZelkoShaderCompilerExtPluginConfigure.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/ProfilerManager.h"
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/ReaderWriterLock.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <atomic>
#include <thread>

namespace
{
// ---- the registry ----------------------------------------------------------------------------

struct RegisteredInterface
{
    PluginInterfaceGUID guid;
    void* pluginInterface;
};

// The high words decide unless they are equal, then the low words do: {1, 9} comes before {2, 0},
// and {2, 0} before {2, 5}.
bool Less(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// Ordered by identifier.
dynamic_array<RegisteredInterface>* s_Interfaces = nullptr;

// Binary search for the first entry not less than guid, or the end when all are less; s_Interfaces
// must not be null. With the two built-in entries, profiler callbacks at 0 (high word 0x572F...)
// and graphics at 1 (0x7CBA...), a search for graphics tests entry 1 and sets last to 1, tests
// entry 0 and sets first to 1, then returns entry 1.
RegisteredInterface* LowerBound(const PluginInterfaceGUID& guid)
{
    RegisteredInterface* first = s_Interfaces->begin();
    RegisteredInterface* last = s_Interfaces->end();
    while (first != last)
    {
        RegisteredInterface* middle = first + (last - first) / 2;
        if (Less(middle->guid, guid))
            first = middle + 1;
        else
            last = middle;
    }
    return first;
}

void* GetInterface(PluginInterfaceGUID guid)
{
    if (s_Interfaces == nullptr)
        return nullptr;
    RegisteredInterface* found = LowerBound(guid);
    // The search has ruled out found->guid < guid, so when guid is not less either, the two are
    // equal. The end test comes first because there is no entry to read at the end.
    return found != s_Interfaces->end() && !Less(guid, found->guid) ? found->pluginInterface : nullptr;
}

void RegisterInterface(PluginInterfaceGUID guid, void* pluginInterface)
{
    if (s_Interfaces == nullptr)
        return;
    RegisteredInterface* position = LowerBound(guid);
    if (position != s_Interfaces->end() && !Less(guid, position->guid))
        return;
    // Inserting at the lower bound keeps the order that the binary search depends on; an append
    // could hide entries from later lookups.
    s_Interfaces->insert(position, RegisteredInterface{guid, pluginInterface});
}

void* GetInterfaceSplit(uint64_t high, uint64_t low)
{
    return GetInterface(PluginInterfaceGUID{high, low});
}

void RegisterInterfaceSplit(uint64_t high, uint64_t low, void* pluginInterface)
{
    RegisterInterface(PluginInterfaceGUID{high, low}, pluginInterface);
}

PluginInterfaceRegistry s_Registry = {&GetInterface, &RegisterInterface, &GetInterfaceSplit, &RegisterInterfaceSplit};
// Plain data: nothing to make or free, emptied at the clean-up.
ZelkoShaderCompilerExtPluginConfigure s_CompilerExtConfigure;

// ---- the graphics interface ------------------------------------------------------------------

std::atomic<int32_t> s_PluginEventIDs{9};

int32_t GetRenderer()
{
    // Read from the hooks on each call, so a function installed after this table was built still
    // takes effect.
    int32_t (*rendererType)() = GetPluginInterfaceHooks().getRendererType;
    return rendererType != nullptr ? rendererType() : 4;
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetGlobalCallbacks().gfxDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(callback);
}

int32_t ReserveEventIDRange(int32_t count)
{
    // fetch_add gives the value before the addition, so count is added again to return the new
    // total: from 9, a count of 3 returns 12, and a following count of 2 returns 14. The single
    // atomic step keeps concurrent calls from reserving the same numbers.
    return s_PluginEventIDs.fetch_add(count) + count;
}

// Filled by position. The register and unregister functions have the same type, so swapping them
// would still compile.
PluginGraphicsInterface s_Graphics = {&GetRenderer, &RegisterDeviceEventCallback, &UnregisterDeviceEventCallback,
                                      &ReserveEventIDRange};

// ---- the profiler-callbacks interface --------------------------------------------------------

// A short list of {callback, user data} slots under a spin lock word. Slots never move, so the
// profiler may hold a slot's address as the user data of the forwarding function.
template<class Callback>
struct CallbackPairs
{
    static constexpr int kCapacity = 4;
    struct Slot
    {
        Callback callback;
        void* userData;
        bool used;
    };
    Slot slots[kCapacity] = {};
    std::atomic<int32_t> lock{0};

    // Not recursive: a thread that calls this while holding the lock spins forever.
    void Lock()
    {
        int32_t expected = 0;
        while (!lock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        {
            // A failed exchange stores the value it saw in expected. Left at 1, the next try would
            // match a held lock and enter beside its owner.
            expected = 0;
            std::this_thread::yield();
        }
    }
    void Unlock() { lock.store(0, std::memory_order_release); }
};

// Ties an entry to its marker. An entry is in records exactly as long as it is linked in that
// marker's chain; both change under one hold of recordLock.
struct MarkerEventRecord
{
    const ProfilerMarker* marker;
    PluginMarkerEventEntry* entry;
};

// The head of one marker's chain. When its last entry is unlinked the record stays, with first
// null, and the next registration on that marker reuses it.
struct MarkerChain
{
    const ProfilerMarker* marker;
    PluginMarkerEventEntry* first;
};

// recordLock goes with records and chains, freeMutex with deferredFrees and current. No function
// here holds both at once, so they need no locking order.
struct ProfilerCallbacksState
{
    CallbackPairs<PluginCategoryCallback> categories;
    CallbackPairs<PluginMarkerCallback> markers;
    ReaderWriterLock recordLock;
    dynamic_array<MarkerEventRecord> records{kMemProfiler};
    dynamic_array<MarkerChain> chains{kMemProfiler};
    Mutex freeMutex;
    // Owns the entries that are unlinked but not yet freed. New ones go to the list at index
    // current.
    dynamic_array<PluginMarkerEventEntry*> deferredFrees[2] = {dynamic_array<PluginMarkerEventEntry*>(kMemProfiler),
                                                               dynamic_array<PluginMarkerEventEntry*>(kMemProfiler)};
    int current = 0;
    // The profiler whose frames free the deferred entries; null until one is first used.
    ProfilerManager* frameProfiler = nullptr;
};

ProfilerCallbacksState* s_ProfilerState = nullptr;

void ForwardCategory(int category, void* slot)
{
    auto* pair = static_cast<CallbackPairs<PluginCategoryCallback>::Slot*>(slot);
    // Built on the stack, so the plug-in may use the description only during its callback. The id
    // keeps the low 16 bits of category.
    PluginProfilerCategoryDesc description = {static_cast<uint16_t>(category), 0, GetProfilerCategoryColorWord(category),
                                              GetProfilerCategoryName(category)};
    pair->callback(&description, pair->userData);
}

void ForwardMarker(ProfilerMarker* marker, void* slot)
{
    auto* pair = static_cast<CallbackPairs<PluginMarkerCallback>::Slot*>(slot);
    pair->callback(marker, pair->userData);
}

// Once a profiler frame: frees the list that is not current and makes it current, so an entry
// outlives the frame in which it was unregistered.
void FreeDeferredEntries(void*)
{
    if (s_ProfilerState == nullptr)
        return; // the interfaces are gone; the profiler outlived them
    ProfilerCallbacksState& state = *s_ProfilerState;
    MutexLock lock(state.freeMutex);
    // With both lists empty it makes no difference which is current, so the swap can be skipped.
    if (state.deferredFrees[0].empty() && state.deferredFrees[1].empty())
        return;
    // An entry put on list 0 while current is 0 survives the next call, which frees list 1 and
    // sets current to 1. The call after that has other = 0 and frees it.
    const int other = 1 - state.current;
    for (PluginMarkerEventEntry* entry : state.deferredFrees[other])
        ZELKO_DELETE(entry, kMemProfiler);
    state.deferredFrees[other].clear();
    state.current = other;
}

// The installed profiler, or null when there is none (or the interfaces are gone). The first
// profiler seen also drives the deferred frees with its frames.
ProfilerManager* ProfilerForCallbacks()
{
    ProfilerManager* profiler = GetProfilerManager();
    if (profiler == nullptr || s_ProfilerState == nullptr)
        return nullptr;
    // Adding the callback on every call would swap the lists several times a frame and shorten the
    // time an entry is kept.
    if (s_ProfilerState->frameProfiler == nullptr)
    {
        s_ProfilerState->frameProfiler = profiler;
        profiler->AddFrameCallback(&FreeDeferredEntries, nullptr);
    }
    return profiler;
}

// Claims a free slot and hands its address to the profiler along with the forwarding function. The
// same pair registered twice takes two slots, and with four in use a fifth call returns -1.
template<class Callback, class Forward, class Add>
int32_t RegisterPair(CallbackPairs<Callback>& pairs, Callback callback, void* userData, Forward forward, Add add)
{
    ProfilerManager* profiler = ProfilerForCallbacks();
    if (profiler == nullptr)
        return -1;
    typename CallbackPairs<Callback>::Slot* slot = nullptr;
    pairs.Lock();
    for (auto& candidate : pairs.slots)
        if (!candidate.used)
        {
            // Filled before the profiler learns of the slot, because the forwarding function reads
            // callback and userData from it.
            candidate = {callback, userData, true};
            slot = &candidate;
            break;
        }
    // Released before the profiler is called, since adding can run the callback at once, and a
    // callback that registers another would wait on a lock its own thread holds.
    pairs.Unlock();
    if (slot == nullptr)
        return -1;
    (profiler->*add)(forward, slot);
    return 0;
}

// Removes the first slot where both callback and user data match, so a pair registered twice needs
// two calls. Finding none still returns 0, unlike UnregisterMarkerEventCallback, which returns -1.
template<class Callback, class Forward, class Remove>
int32_t UnregisterPair(CallbackPairs<Callback>& pairs, Callback callback, void* userData, Forward forward, Remove remove)
{
    ProfilerManager* profiler = ProfilerForCallbacks();
    if (profiler == nullptr)
        return -1;
    typename CallbackPairs<Callback>::Slot* slot = nullptr;
    pairs.Lock();
    for (auto& candidate : pairs.slots)
        if (candidate.used && candidate.callback == callback && candidate.userData == userData)
        {
            slot = &candidate;
            break;
        }
    pairs.Unlock();
    if (slot == nullptr)
        return 0;
    (profiler->*remove)(forward, slot);
    // The slot becomes free only after the profiler has dropped its address. Freed earlier, it
    // could be claimed by a new registration, which the removal above might then take out instead.
    pairs.Lock();
    slot->used = false;
    pairs.Unlock();
    return 0;
}

int32_t RegisterCreateCategoryCallback(PluginCategoryCallback callback, void* userData)
{
    // The null test has to be here, since naming the categories member already goes through the
    // state pointer before RegisterPair can check anything.
    return s_ProfilerState == nullptr ? -1
                                      : RegisterPair(s_ProfilerState->categories, callback, userData, &ForwardCategory,
                                                     &ProfilerManager::AddCategoryCallback);
}

int32_t UnregisterCreateCategoryCallback(PluginCategoryCallback callback, void* userData)
{
    return s_ProfilerState == nullptr ? -1
                                      : UnregisterPair(s_ProfilerState->categories, callback, userData, &ForwardCategory,
                                                       &ProfilerManager::RemoveCategoryCallback);
}

int32_t RegisterCreateMarkerCallback(PluginMarkerCallback callback, void* userData)
{
    return s_ProfilerState == nullptr ? -1
                                      : RegisterPair(s_ProfilerState->markers, callback, userData, &ForwardMarker,
                                                     &ProfilerManager::AddMarkerCreatedCallback);
}

int32_t UnregisterCreateMarkerCallback(PluginMarkerCallback callback, void* userData)
{
    return s_ProfilerState == nullptr ? -1
                                      : UnregisterPair(s_ProfilerState->markers, callback, userData, &ForwardMarker,
                                                       &ProfilerManager::RemoveMarkerCreatedCallback);
}

// The caller holds recordLock. The result points into chains, so it must not be kept across an
// insertion, which may move the array.
MarkerChain* FindChain(ProfilerCallbacksState& state, const ProfilerMarker* marker)
{
    for (MarkerChain& chain : state.chains)
        if (chain.marker == marker)
            return &chain;
    return nullptr;
}

// Walks the links rather than the entries, so the head needs no special case: in A, B, C, removing
// B writes C into A's next, and removing A writes B into first. The removed entry keeps its own
// next, so a reader standing on it can still reach the rest.
void Unlink(ProfilerCallbacksState& state, const MarkerEventRecord& record)
{
    MarkerChain* chain = FindChain(state, record.marker);
    if (chain == nullptr)
        return;
    for (PluginMarkerEventEntry** link = &chain->first; *link != nullptr; link = &(*link)->next)
        if (*link == record.entry)
        {
            *link = record.entry->next;
            break;
        }
}

int32_t RegisterMarkerEventCallback(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData)
{
    if (ProfilerForCallbacks() == nullptr)
        return -1;
    ProfilerCallbacksState& state = *s_ProfilerState;
    PluginMarkerEventEntry* entry = ZELKO_NEW(PluginMarkerEventEntry, kMemProfiler)();
    entry->callback = callback;
    entry->userData = userData;
    WriteLockScope lock(state.recordLock);
    state.records.push_back(MarkerEventRecord{marker, entry});
    MarkerChain* chain = FindChain(state, marker);
    if (chain == nullptr)
        chain = &state.chains.emplace_back(MarkerChain{marker, nullptr});
    // The new entry takes the old head before it becomes the head; the other way round, the rest
    // of the chain would be lost. With A linked, adding B gives B, A.
    entry->next = chain->first;
    chain->first = entry;
    return 0;
}

// With a marker, removes only the first matching record; with null, goes through all records.
// Returns -1 when nothing matched. Removed entries are handed to the deferred lists instead of
// being deleted, as a reader may still be on them.
int32_t UnregisterMarkerEventCallback(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData)
{
    if (ProfilerForCallbacks() == nullptr)
        return -1;
    ProfilerCallbacksState& state = *s_ProfilerState;
    dynamic_array<PluginMarkerEventEntry*> removed(kMemTempAlloc);
    {
        WriteLockScope lock(state.recordLock);
        for (size_t i = 0; i < state.records.size();)
        {
            const MarkerEventRecord record = state.records[i];
            const bool matches = (marker == nullptr || record.marker == marker) && record.entry->callback == callback &&
                                 record.entry->userData == userData;
            if (!matches)
            {
                ++i;
                continue;
            }
            Unlink(state, record);
            removed.push_back(record.entry);
            // The next record moves into index i, so i is not advanced here; otherwise that record
            // would be skipped.
            state.records.erase(state.records.begin() + i);
            if (marker != nullptr)
                break;
        }
    }
    if (removed.empty())
        return -1;
    MutexLock lock(state.freeMutex);
    for (PluginMarkerEventEntry* entry : removed)
        state.deferredFrees[state.current].push_back(entry);
    return 0;
}

int32_t RegisterFrameCallback(PluginFrameCallback callback, void* userData)
{
    ProfilerManager* profiler = ProfilerForCallbacks();
    if (profiler == nullptr)
        return -1;
    // Passed straight on without a slot, because the profiler's frame callback takes the plug-in's
    // signature; the limit of four does not apply.
    profiler->AddFrameCallback(callback, userData);
    return 0;
}

int32_t UnregisterFrameCallback(PluginFrameCallback callback, void* userData)
{
    ProfilerManager* profiler = ProfilerForCallbacks();
    if (profiler == nullptr)
        return -1;
    profiler->RemoveFrameCallback(callback, userData);
    return 0;
}

// The profiler here keeps no registry of its threads, so there is nothing to listen to.
int32_t RegisterThreadCallback(PluginThreadCallback, void*)
{
    return -1;
}

int32_t UnregisterThreadCallback(PluginThreadCallback, void*)
{
    return -1;
}

// Also filled by position: the frame and thread functions share one signature, so a mix-up among
// them would compile.
PluginProfilerCallbacksInterface s_ProfilerCallbacks = {
    &RegisterCreateCategoryCallback, &UnregisterCreateCategoryCallback, &RegisterCreateMarkerCallback,
    &UnregisterCreateMarkerCallback, &RegisterMarkerEventCallback, &UnregisterMarkerEventCallback,
    &RegisterFrameCallback, &UnregisterFrameCallback, &RegisterThreadCallback, &UnregisterThreadCallback};

// ---- start-up and shutdown -------------------------------------------------------------------

void CreatePluginInterfaces(void*)
{
    // Must precede the RegisterInterface calls, which do nothing while s_Interfaces is null.
    s_Interfaces = ZELKO_NEW(dynamic_array<RegisteredInterface>, kMemManager)(kMemManager);
    s_ProfilerState = ZELKO_NEW(ProfilerCallbacksState, kMemProfiler)();
    RegisterInterface(kPluginProfilerCallbacksInterfaceGUID, &s_ProfilerCallbacks);
    RegisterInterface(kPluginGraphicsInterfaceGUID, &s_Graphics);
}

void DestroyPluginInterfaces(void*)
{
    ProfilerCallbacksState* state = s_ProfilerState;
    ProfilerManager* profiler = GetProfilerManager();
    if (profiler != nullptr)
    {
        // The profiler holds addresses of slots inside state, so they are withdrawn while state
        // still exists.
        for (auto& slot : state->categories.slots)
            if (slot.used)
                profiler->RemoveCategoryCallback(&ForwardCategory, &slot);
        for (auto& slot : state->markers.slots)
            if (slot.used)
                profiler->RemoveMarkerCreatedCallback(&ForwardMarker, &slot);
    }
    // The callback was added to frameProfiler, so it is removed only if that is still the
    // installed profiler; a former one is not touched through its old pointer.
    if (state->frameProfiler != nullptr && state->frameProfiler == profiler)
        profiler->RemoveFrameCallback(&FreeDeferredEntries, nullptr);
    // records owns an entry while it is registered and a deferred list owns it afterwards, so
    // these loops free each one once.
    for (MarkerEventRecord& record : state->records)
        ZELKO_DELETE(record.entry, kMemProfiler);
    for (auto& list : state->deferredFrees)
        for (PluginMarkerEventEntry* entry : list)
            ZELKO_DELETE(entry, kMemProfiler);
    // Cleared before the delete, so that functions testing the pointer, FreeDeferredEntries among
    // them, return early from here on.
    s_ProfilerState = nullptr;
    ZELKO_DELETE(state, kMemProfiler);
    ZELKO_DELETE(s_Interfaces, kMemManager);
    s_Interfaces = nullptr;
    s_CompilerExtConfigure.Clear();
}

// Defined before the registration that uses it, since objects of one source file are initialised
// in order of definition.
InitCleanupRegistry::Node s_InterfacesNode;
RegisterInitCleanup s_InterfacesRegistration(s_InterfacesNode, &CreatePluginInterfaces, &DestroyPluginInterfaces, 0);
}

PluginInterfaceHooks& GetPluginInterfaceHooks()
{
    // Built on first use, so initialisers in other source files can install hooks before main in
    // any order.
    static PluginInterfaceHooks hooks;
    return hooks;
}

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &s_Registry;
}

const PluginMarkerEventEntry* GetPluginMarkerEventChain(const ProfilerMarker* marker)
{
    if (s_ProfilerState == nullptr)
        return nullptr;
    // The lock covers only the lookup. The caller walks the chain after it is released, and the
    // deferred free keeps an entry unlinked meanwhile allocated until the second frame callback,
    // unless clean-up comes first. A marker whose entries are all gone gives null, like one that
    // had none.
    ReadLockScope lock(s_ProfilerState->recordLock);
    const MarkerChain* chain = FindChain(*s_ProfilerState, marker);
    return chain != nullptr ? chain->first : nullptr;
}

size_t GetPendingPluginMarkerEventFrees()
{
    if (s_ProfilerState == nullptr)
        return 0;
    MutexLock lock(s_ProfilerState->freeMutex);
    // Both lists count, because an entry waits in the one that was current when it was
    // unregistered.
    return s_ProfilerState->deferredFrees[0].size() + s_ProfilerState->deferredFrees[1].size();
}

void FilterShaderCompilerExtensions(uint32_t&, uint32_t&) {}

bool QueryShaderCompilerExtensions(uint32_t, int32_t kind)
{
    // "No extension answers true" holds for an empty list; kinds 1, 2 and any other value give
    // false.
    return kind == 0;
}

bool IsShaderCompilerExtensionProgramTypeSupported(uint32_t)
{
    return false;
}

bool ShaderKeywordSetUsesReservedKeywords(const uint64_t (&keywordSet)[4])
{
    return s_CompilerExtConfigure.UsesReservedKeywords(keywordSet);
}

ZelkoShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    return s_CompilerExtConfigure;
}
