/*
 * Holds input events in a deque that stays hidden behind the header: producers append copies at
 * the back, and readers look at them by index from the front. Looking and removing are separate
 * steps. Callers reach the shared instance through the accessor at the end, which creates it on
 * first use.
 */
#include "Runtime/Input/GUIEventManager.h"
#include <deque>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"

struct GUIEventManager::Queue
{
    std::deque<InputEvent, StlAllocator<InputEvent, kMemInputId>> events;
};

namespace
{
LazyStaticObject<GUIEventManager> s_GUIEventManager(kMemInput, "Managers", "GUIEventManager", false);
}

GUIEventManager::GUIEventManager() : m_Queue(ZELKO_NEW(Queue, kMemInput)())
{
}

GUIEventManager::~GUIEventManager()
{
    ZELKO_DELETE(m_Queue, kMemInput);
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    m_Queue->events.push_back(event);
}

int GUIEventManager::GetEventCount() const
{
    return int(m_Queue->events.size());
}

const InputEvent* GUIEventManager::GetEvent(int index) const
{
    if (index < 0 || index >= GetEventCount())
        return nullptr;
    // The pointer refers into the deque. Later appends leave it valid, but RemoveEvent and Clear
    // can end it, so copy whatever must outlive them.
    return &m_Queue->events[size_t(index)];
}

void GUIEventManager::RemoveEvent(int index)
{
    if (index >= 0 && index < GetEventCount())
        m_Queue->events.erase(m_Queue->events.begin() + index);
}

const InputEvent* GUIEventManager::FindNewestEventForDisplay(int displayIndex) const
{
    for (auto it = m_Queue->events.rbegin(); it != m_Queue->events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

void GUIEventManager::Clear()
{
    m_Queue->events.clear();
}

GUIEventManager& GetGUIEventManager()
{
    return s_GUIEventManager.GetOrCreate();
}
