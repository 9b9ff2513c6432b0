// The error record's rules and the layer's work buffers.
#include "Modules/TLS/TlsObjects.h"
#include "Runtime/Memory/MemoryManager.h"

TlsWorkBuffer::TlsWorkBuffer(size_t length) : m_Data(nullptr), m_Size(length)
{
    if (length == 0)
        return;
    m_Data = length <= kStackBytes ? m_Stack : static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, length));
}

TlsWorkBuffer::~TlsWorkBuffer()
{
    if (m_Data != nullptr && m_Data != m_Stack)
        ZELKO_FREE(kMemTempAlloc, m_Data);
}

namespace tls
{
TlsErrorState CreateErrorState()
{
    return TlsErrorState{TlsErrorStateMagic, TlsErrorCode_Success, 0};
}

// The magic is not tested: a record is raised once, whatever made it.
void RaiseError(TlsErrorState* state, uint32_t code)
{
    if (state == nullptr || state->code != TlsErrorCode_Success)
        return;
    state->code = code;
    state->reserved = 0;
}

void Raise(TlsErrorState* state, uint32_t code, uint64_t reserved)
{
    if (!IsUsable(state))
        return;
    state->code = code;
    state->reserved = reserved;
}
}
