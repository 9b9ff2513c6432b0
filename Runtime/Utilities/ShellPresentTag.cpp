/*
 * Settles which tag a present gets: one carried on the calling thread wins, else the installed
 * source runs on that same thread.
 */
#include "Runtime/Utilities/ShellPresentTag.h"
#include <atomic>

namespace
{
// Installed once by the shell before the device exists; read from any presenting thread.
std::atomic<ZelkoPresentTagSource> s_PresentTagSource{nullptr};
thread_local ZelkoPresentTag t_CarriedPresentTag;
thread_local bool t_PresentTagCarried = false;
}

void SetZelkoPresentTagSource(ZelkoPresentTagSource source)
{
    s_PresentTagSource.store(source, std::memory_order_release);
}

ZelkoPresentTag TakeZelkoPresentTag()
{
    if (t_PresentTagCarried)
        return t_CarriedPresentTag;
    const ZelkoPresentTagSource source = s_PresentTagSource.load(std::memory_order_acquire);
    return source != nullptr ? source() : ZelkoPresentTag();
}

ZelkoCarriedPresentTag::ZelkoCarriedPresentTag(const ZelkoPresentTag& tag)
{
    t_CarriedPresentTag = tag;
    t_PresentTagCarried = true;
}

// Lowers only the flag; the stored tag goes unread until another scope overwrites it. Since
// nothing is restored, an inner scope would end the outer one too.
ZelkoCarriedPresentTag::~ZelkoCarriedPresentTag()
{
    t_PresentTagCarried = false;
}
