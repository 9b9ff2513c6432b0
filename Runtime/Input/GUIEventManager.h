#pragma once
#include "Runtime/Input/InputEvent.h"

// The queue of GUI events (copies) that the input side fills and the immediate-mode GUI takes,
// oldest first. Process-wide: created on first use, destroyed by the cleanup pass. Main thread.
class GUIEventManager
{
public:
    GUIEventManager();
    ~GUIEventManager();
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    void QueueEvent(const InputEvent& event);
    int GetEventCount() const;
    // Null for an index outside the queue.
    const InputEvent* GetEvent(int index) const;
    // An index outside the queue removes nothing.
    void RemoveEvent(int index);
    // The newest queued event of that display, or null.
    const InputEvent* FindNewestEventForDisplay(int displayIndex) const;
    void Clear();

private:
    struct Queue;
    Queue* m_Queue;
};

GUIEventManager& GetGUIEventManager();
