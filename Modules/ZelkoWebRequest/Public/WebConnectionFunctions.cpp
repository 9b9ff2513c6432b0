/*
 * Holds one process-wide copy of the connection table behind an atomic flag; transports get a
 * pointer to it while the flag is set.
 */
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Runtime/Logging/LogAssert.h"
#include <atomic>

namespace
{
WebConnectionFunctions s_Functions = {};
std::atomic<bool> s_Installed{false};
}

void SetWebConnectionFunctions(const WebConnectionFunctions* functions)
{
    if (functions == nullptr)
    {
        // Removal just drops the flag; the copied table stays as it was.
        s_Installed.store(false, std::memory_order_release);
        return;
    }
    Assert(functions->create != nullptr && functions->send != nullptr && functions->cancel != nullptr && functions->destroy != nullptr);
    if (functions->create == nullptr || functions->send == nullptr || functions->cancel == nullptr || functions->destroy == nullptr)
        return;
    s_Functions = *functions;
    // Set after the copy, with release order, so a reader that acquires true sees the whole table.
    s_Installed.store(true, std::memory_order_release);
}

const WebConnectionFunctions* GetWebConnectionFunctions()
{
    return s_Installed.load(std::memory_order_acquire) ? &s_Functions : nullptr;
}
