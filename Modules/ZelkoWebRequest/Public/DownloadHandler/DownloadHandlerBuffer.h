#pragma once
// A download handler that keeps the whole body in memory until it is destroyed. An announced
// length reserves room once (at most kMaxReservation, so a peer's number never decides an
// allocation alone) and is what progress is measured against; without one the room doubles as
// data arrives and progress is the data over the room. Threads as DownloadHandler.
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/Utilities/DynamicArray.h"

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr uint64_t kMaxReservation = 16u << 20;

    // A new handler (reference count 1) bound to wrapper (which may be null).
    static DownloadHandlerBuffer* Create(ScriptingObjectPtr wrapper);
    DownloadHandlerBuffer();

    uint64_t ReceiveData(const uint8_t* bytes, uint64_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override { SetComplete(); }
    const uint8_t* GetData() const override { return m_Data.data(); }
    uint64_t GetCapacity() const override { return m_Data.capacity(); }
    uint64_t GetDataLength() const override { return m_Data.size(); }
    float GetProgress() const override;

private:
    dynamic_array<uint8_t> m_Data;
    // The announced length, 0 when none came.
    uint64_t m_ExpectedLength = 0;
};
