/*
 * Posts a log entry the first time a text, mode and instance ID occur together, and drops repeats
 * until the remembered set is cleared. Inserting into the set is itself the test for a repeat.
 * Both functions share that set and touch its contents only under one mutex.
 */
#include "Runtime/Logging/LogMessageOnce.h"
#include <mutex>
#include <set>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
    struct LoggedMessage
    {
        core::string message;
        int mode;
        int instanceID;

        // Text is compared last, only when both integers match; the same text with another mode or
        // instance ID is a separate message.
        bool operator<(const LoggedMessage& o) const
        {
            if (instanceID != o.instanceID)
                return instanceID < o.instanceID;
            if (mode != o.mode)
                return mode < o.mode;
            return message.compare(o.message) < 0;
        }
    };

    // Set nodes carry the Utility label.
    template<class T>
    struct UtilityAllocator
    {
        typedef T value_type;
        UtilityAllocator() = default;
        template<class U> UtilityAllocator(const UtilityAllocator<U>&) {}
        T* allocate(size_t n) { return static_cast<T*>(ZELKO_MALLOC_ALIGNED(kMemUtility, n * sizeof(T), alignof(T))); }
        void deallocate(T* p, size_t) { ZELKO_FREE(kMemUtility, p); }
        // The allocator holds no state, so memory from one instance can be freed through another.
        template<class U> bool operator==(const UtilityAllocator<U>&) const { return true; }
        template<class U> bool operator!=(const UtilityAllocator<U>&) const { return false; }
    };

    typedef std::set<LoggedMessage, std::less<LoggedMessage>, UtilityAllocator<LoggedMessage> > LoggedMessageSet;
}

static LazyStaticObject<LoggedMessageSet> s_LoggedMessages(kMemUtility, "Log System", "LogMessages");
// Registries that any thread extends (shader keywords) report through here.
static std::mutex s_LoggedMessagesMutex;

void LogMessageOnce(const core::string& message, int mode, int instanceID)
{
    // With no set available, nothing is remembered and the message is posted every time.
    if (LoggedMessageSet* logged = s_LoggedMessages.Get())
    {
        LoggedMessage key{core::string(message, kMemUtility), mode, instanceID};
        // The lock ends with this block, before PostLogEntry, so a log callback that calls this
        // function again does not deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(s_LoggedMessagesMutex);
        if (!logged->insert(key).second)
            return;
    }
    LogEntry entry;
    entry.message = message.c_str();
    entry.strippedStackTrace = "";
    entry.stackTrace = "";
    entry.file = "";
    entry.line = 0;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.callHandlers = true;
    PostLogEntry(entry);
}

void ClearLogOnceMessages()
{
    if (LoggedMessageSet* logged = s_LoggedMessages.Get())
    {
        std::lock_guard<std::mutex> lock(s_LoggedMessagesMutex);
        logged->clear();
    }
}
