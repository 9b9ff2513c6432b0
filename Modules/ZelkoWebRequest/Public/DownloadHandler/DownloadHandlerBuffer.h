#pragma once
// A download handler that keeps the whole body in memory until it is destroyed. An announced
// length reserves room once (at most kMaxReservation, so a peer's number never decides an
// allocation alone) and is what progress is measured against; without one the room doubles as
// data arrives and progress is the data over the room. The room is what the handler reports; the
// block behind it may be larger: a handler that ends with a block of kRecycledMinimum to
// kMaxReservation bytes leaves it for the next handler that needs that much, so a run of large
// downloads writes into memory that is already mapped instead of faulting in a fresh block each
// time (one block is kept, the larger one, freed by the clean-up pass). Threads as DownloadHandler.
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/Utilities/DynamicArray.h"

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr uint64_t kMaxReservation = 16u << 20;
    static constexpr uint64_t kRecycledMinimum = 1u << 20;

    // A new handler (reference count 1) bound to wrapper (which may be null).
    static DownloadHandlerBuffer* Create(ScriptingObjectPtr wrapper);
    DownloadHandlerBuffer();
    ~DownloadHandlerBuffer() override;

    uint64_t ReceiveData(const uint8_t* bytes, uint64_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override { SetComplete(); }
    const uint8_t* GetData() const override { return m_Data.data(); }
    uint64_t GetCapacity() const override { return m_Room; }
    uint64_t GetDataLength() const override { return m_Data.size(); }
    float GetProgress() const override;

    // The bytes of the block kept for the next large download (0 when none is).
    static uint64_t GetRecycledCapacityForTests();

private:
    // Makes the block hold at least bytes, taking the kept block when this one is empty.
    void EnsureBlock(uint64_t bytes);

    dynamic_array<uint8_t> m_Data;
    // The room the handler reports: the announced length (capped) or the doubling room.
    uint64_t m_Room = 0;
    // The announced length, 0 when none came.
    uint64_t m_ExpectedLength = 0;
};
