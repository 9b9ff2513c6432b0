#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/AsyncReadbackRequest.h"
#include "Runtime/Utilities/LinkedList.h"

class Texture;

// The texture format a readback of the texture is checked against: the one its class reports;
// for a render texture, which reports none, its render-texture format through the graphics format
// it is read in (the sRGB one while it is sRGB and the colour space linear, where there is one).
int32_t GetReadbackTextureFormat(const Texture& texture);
// The texture as a readback reads it: device handle, dimension, size at mip 0 with the depth of a
// volume or the layer count of the others (6 faces a cube), mips, readback format and sRGB reads.
AsyncReadbackTextureSource GetReadbackTextureSource(const Texture& texture);

// What a script or a command buffer holds of a readback: the manager's node and the node's version
// when the request was made. Current while the node's version still equals it; {null, 0} for a
// request refused at once.
struct AsyncGPUReadbackRequest
{
    void* node = nullptr;
    uint32_t version = 0;
};

// The owner of every asynchronous readback request: nodes move from the free list to the active
// list when requested, to the done list once their update found them finished (their callback
// called), and back to the free list at the next update, a release adding 1 to their version so
// that values held since are stale. Free nodes are reused in the order they were released. One
// instance, made when the graphics module initializes and destroyed when it shuts down, which
// also installs and clears the update step of the player loop. Main thread only.
class AsyncGPUReadbackManager
{
public:
    AsyncGPUReadbackManager();
    ~AsyncGPUReadbackManager();
    AsyncGPUReadbackManager(const AsyncGPUReadbackManager&) = delete;
    AsyncGPUReadbackManager& operator=(const AsyncGPUReadbackManager&) = delete;

    // Null outside the graphics module's life.
    static AsyncGPUReadbackManager* Instance();

    AsyncGPUReadbackRequest RequestBuffer(const AsyncReadbackBufferSource* source, int32_t size, int32_t offset);
    AsyncGPUReadbackRequest RequestTexture(const AsyncReadbackTextureSource* source, int32_t mip, int32_t x, int32_t width, int32_t y,
                                           int32_t height, int32_t z, int32_t depth, int32_t format);
    // Releases the requests done in the previous update, then polls the active ones (oldest
    // first), calling back and retiring those no longer in flight.
    void Update();
    // Releases every done and active request (no callback runs for the active ones).
    void ReleaseAll();

    // The request of a current value; null for a stale or null value.
    AsyncReadbackRequest* GetRequest(const AsyncGPUReadbackRequest& value) const;
    bool IsCurrent(const AsyncGPUReadbackRequest& value) const { return GetRequest(value) != nullptr; }
    // Keeps or invokes the managed callback of a current request (see AsyncReadbackRequest); a
    // stale or null value invokes it at once with that value.
    void SetCompletionCallback(const AsyncGPUReadbackRequest& value, ScriptingObjectPtr delegate);

    int GetActiveCount() const { return CountList(m_Active); }
    int GetDoneCount() const { return CountList(m_Done); }
    int GetFreeCount() const { return CountList(m_Free); }

private:
    struct Node;
    static Node* NodeOf(List& list, ListElement* element);
    static int CountList(const List& list);
    Node* TakeNode();
    AsyncGPUReadbackRequest Activate(Node* node);
    void Release(Node* node);

    // Mutable: a lookup walks them, and walking a ring takes its head.
    mutable List m_Active;
    mutable List m_Done;
    mutable List m_Free;
};
