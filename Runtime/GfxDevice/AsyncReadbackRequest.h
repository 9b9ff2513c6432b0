#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/ListNode.h"

// What a buffer readback reads: the device buffer and the element count and stride the script side
// made it with (a null source is a buffer the script no longer has).
struct AsyncReadbackBufferSource
{
    GfxBuffer* buffer = nullptr;
    uint64_t count = 0;
    uint32_t stride = 0;
};

// What a texture readback reads, as the texture module describes its texture: its device id, its
// dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array), its size at mip 0 with the depth of a 3D
// texture or else its layer count, its mip count, the texture format it reports for readback, and
// whether its texels are read as sRGB (an sRGB texture while the colour space is linear).
struct AsyncReadbackTextureSource
{
    TextureID textureID = 0;
    int32_t dimension = 2;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t mipCount = 1;
    int32_t textureFormat = 0;
    bool sRGB = false;
};

// The value a managed completion callback receives: the request node that owns the request and the
// node's version when the request was made (a later use of the node has another version).
struct AsyncReadbackRequestHandle
{
    void* node = nullptr;
    int32_t version = 0;
};

// One asynchronous readback: the device's record of it, the descriptor handed to the device and
// the destination memory (inline up to 64 bytes), on the process-wide list of live requests from
// Init to Reset. Every failed check logs one error and leaves the status kAsyncReadbackError;
// nothing is read then. Made, requested, polled and reset on the main thread; the device may write
// the status and the destination from its own thread while the request is in flight.
class AsyncReadbackRequest
{
public:
    static constexpr uint64_t kInlineCapacity = 64;

    AsyncReadbackRequest() : m_LiveNode(this) {}
    ~AsyncReadbackRequest() { Reset(); }
    AsyncReadbackRequest(const AsyncReadbackRequest&) = delete;
    AsyncReadbackRequest& operator=(const AsyncReadbackRequest&) = delete;

    // Resets, sizes the destination (temporary memory when temporary), makes the current device's
    // record and links the request into the live list.
    void Init(uint64_t capacity, bool temporary);
    // Waits for a request in flight, deletes the device record, frees the destination, unlinks.
    void Reset();

    // The byte count a request would read, or 0 after logging why it cannot be read. The script's
    // numbers are checked in 64 bits and refused when negative.
    static uint64_t ValidateBuffer(const AsyncReadbackBufferSource* source, int32_t size, int32_t offset);
    static uint64_t ValidateTexture(const AsyncReadbackTextureSource* source, int32_t mip, int32_t x, int32_t width, int32_t y, int32_t height,
                                    int32_t z, int32_t depth, int32_t format);
    // The checks every device shares before it reads: source and destination set, format and kind
    // both zero or both not, no compressed format, the region inside the source's mip.
    static bool CheckDesc(const AsyncReadbackDesc& desc, uint64_t width, uint64_t height, uint64_t depth, int32_t mipCount);

    // Fill the descriptor and start the readback; the status afterwards.
    int32_t RequestBuffer(const AsyncReadbackBufferSource* source, int32_t size, int32_t offset);
    int32_t RequestTexture(const AsyncReadbackTextureSource* source, int32_t mip, int32_t x, int32_t width, int32_t y, int32_t height,
                           int32_t z, int32_t depth, int32_t format);
    // Polls the device (with wait, until the request is no longer in flight).
    int32_t Update(bool wait);
    // Polls; once the request is no longer in flight, invokes the completion callback.
    int32_t UpdateAndNotify(bool wait);
    // Releases a held callback; then with a delegate keeps it while the request is in flight, or
    // invokes it at once with the handle.
    void SetCompletionCallback(ScriptingObjectPtr delegate);
    void SetHandle(const AsyncReadbackRequestHandle& handle) { m_Handle = handle; }
    // Calls a managed completion callback's "Invoke" with the handle; what it throws is logged.
    static void InvokeCompletionCallback(ScriptingObjectPtr delegate, const AsyncReadbackRequestHandle& handle);

    int32_t GetStatus() const { return m_Data != nullptr ? m_Data->status : kAsyncReadbackError; }
    bool HasDeviceData() const { return m_Data != nullptr; }
    const AsyncReadbackDesc& GetDesc() const { return m_Desc; }
    void* GetDestination() const { return m_Destination; }
    uint64_t GetCapacity() const { return m_Capacity; }
    uint32_t GetLayerSize() const { return m_LayerSize; }
    bool UsesInlineStorage() const { return m_Destination == m_Inline; }
    MemLabelId GetDestinationLabel() const { return m_Label; }

    // The live requests, newest first.
    static AsyncReadbackRequest* GetFirstLive();
    AsyncReadbackRequest* GetNextLive() const;

private:
    void InvokeCallback(ScriptingObjectPtr delegate);

    ListNode<AsyncReadbackRequest> m_LiveNode;
    GfxAsyncReadbackData* m_Data = nullptr;
    AsyncReadbackDesc m_Desc;
    void* m_Destination = nullptr;
    MemLabelId m_Label = kMemDefault;
    uint32_t m_LayerSize = 0;
    uint64_t m_Capacity = 0;
    alignas(16) uint8_t m_Inline[kInlineCapacity] = {};
    ScriptingGCHandle m_Callback;
    AsyncReadbackRequestHandle m_Handle;
};
