#pragma once
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

class GfxDevice;

// The API's description of a vertex layout. The base records which of the four vertex streams
// the layout reads from; the API devices derive their declarations from it. Owned by the cache
// that made it.
class VertexDeclaration
{
public:
    explicit VertexDeclaration(const VertexChannelsInfo& channels);
    virtual ~VertexDeclaration() = default;

    // 1 for each of the streams 0-3 that at least one present channel reads from.
    uint8_t streamUsed[4];
};

// One declaration per distinct layout for the device's life. Threaded (a render worker drives the
// device while the main thread asks too) it keeps them in the lock-free double cache, and any
// thread may ask; otherwise in an ordered map used on one thread. The API subclasses make and
// destroy the declarations; Clear and the destructor only drop the entries.
class VertexDeclarationCache
{
public:
    // Threaded when the graphics threading mode has a worker thread (modes 2, 3 and 4).
    VertexDeclarationCache();
    explicit VertexDeclarationCache(bool threaded);
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels);
    void Clear();
    bool IsThreaded() const { return m_Threaded; }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    // The map and the double cache, out of this header (the device's header includes it).
    struct Storage;
    Storage* m_Storage;
    bool m_Threaded;
};

// The four most recently asked layouts in front of a device's declarations, most recent first: a
// hit is at most four key comparisons and no hashing; a miss asks the device
// (GetVertexDeclaration) and takes the least recently used slot. Four live in the device, one per
// draw kind; each is used by the thread driving the device.
struct RecentVertexDeclarationCache
{
    static constexpr int kEntries = 4;
    static constexpr uint8_t kEnd = 0xFF;

    VertexDeclaration* declarations[kEntries];
    VertexChannelsInfo keys[kEntries];
    // Slot indices, most recent first; kEnd ends the filled part.
    uint8_t recency[kEntries];

    RecentVertexDeclarationCache() { Reset(); }
    void Reset();
    VertexDeclaration* Get(GfxDevice& device, const VertexChannelsInfo& channels);
};
