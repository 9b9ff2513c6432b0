/*
 * Allocates the counted block and deletes it when fetch_sub returns 1.
 */
#include "Runtime/ParticleSystem/ParticleSystemSharedData.h"
#include "Runtime/Memory/MemoryManager.h"

ParticleSystemSharedData* ParticleSystemSharedData::Create(MemLabelId label)
{
    return ZELKO_NEW(ParticleSystemSharedData, label)(label);
}

void ParticleSystemSharedData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    ParticleSystemSharedData* self = this;
    // Copied first, because m_Label lives inside the object being deleted.
    const MemLabelId label = m_Label;
    ZELKO_DELETE(self, label);
}
