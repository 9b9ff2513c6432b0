#pragma once
// An upload handler that sends a private copy of a byte array from a read position that only
// Rewind, Read and Advance move. Threads as UploadHandler.
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Runtime/Utilities/DynamicArray.h"

class UploadHandlerRaw : public UploadHandler
{
public:
    // What Read answers for an empty payload: the all-ones 32-bit value, which the HTTP transport
    // takes for an aborted send.
    static constexpr uint64_t kReadAborted = 0xFFFFFFFFu;

    // A new handler (reference count 1) with its own copy of the bytes, bound to wrapper (which
    // may be null).
    static UploadHandlerRaw* Create(ScriptingObjectPtr wrapper, const uint8_t* bytes, uint64_t length);
    UploadHandlerRaw(const uint8_t* bytes, uint64_t length);

    void Rewind() override { m_Position = 0; }
    uint64_t Read(void* destination, uint64_t itemSize, uint64_t count) override;
    const uint8_t* PeekData(uint64_t& length) override;
    void Advance(uint64_t count) override { m_Position += count; }
    uint64_t GetRemaining() const override;
    const uint8_t* GetData() const override { return m_Payload.empty() ? nullptr : m_Payload.data(); }
    uint64_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

private:
    dynamic_array<uint8_t> m_Payload;
    uint64_t m_Position = 0;
};
