#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The particles and modules of one system, in a block of their own that the system and every
// geometry job reading it hold a reference to: a system destroyed while its jobs still write its
// geometry leaves the block to the last job, which frees it. References are taken on the main
// thread when jobs are planned and dropped from any thread; the count changes atomically and
// nothing else here is locked.
class ParticleSystemSharedData
{
public:
    ParticleSystemModuleSet modules;
    ParticleSystemParticles particles;

    // A block with one reference, its caller's.
    static ParticleSystemSharedData* Create(MemLabelId label);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Whoever drops the last reference frees the block.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }
    MemLabelId GetLabel() const { return m_Label; }

    explicit ParticleSystemSharedData(MemLabelId label) : modules(label), particles(label), m_Label(label) {}

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
};
