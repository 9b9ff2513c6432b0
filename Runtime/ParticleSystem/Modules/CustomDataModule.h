#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;

// Two streams of per-particle data for the shaders: each off (0), four curves as a vector (1,
// vectorComponentCount of them written) or a colour (2). Reset restores the defaults; main thread
// writes, jobs read.
class CustomDataModule : public ParticleSystemModule
{
public:
    static constexpr int kStreamCount = 2;
    static constexpr int kVectorComponents = 4;
    int32_t mode[kStreamCount];
    int32_t vectorComponentCount[kStreamCount];
    MinMaxCurve vector[kStreamCount][kVectorComponents];
    MinMaxGradient color[kStreamCount];

    explicit CustomDataModule(MemLabelId label);
    void Reset();
    // Nothing to correct: every field is kept in range by the transfers.
    void CheckConsistency() {}

    // Writes both streams for particles [first, end): in vector mode the first
    // vectorComponentCount components from their curves at the normalised age, in colour mode the
    // colour's r, g, b, a. A stream the storage does not carry is skipped.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end) const;
    template<class Ops>
    void UpdateLanes(ParticleSystemParticles& particles, size_t first, size_t end) const;

    static const char* GetTypeString() { return "CustomDataModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        // Stream by stream: its mode, component count, colour and four curves.
        static const char* const kModes[kStreamCount] = {"mode0", "mode1"};
        static const char* const kCounts[kStreamCount] = {"vectorComponentCount0", "vectorComponentCount1"};
        static const char* const kColors[kStreamCount] = {"color0", "color1"};
        static const char* const kVectors[kStreamCount][kVectorComponents] = {
            {"vector0_0", "vector0_1", "vector0_2", "vector0_3"}, {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
        for (int s = 0; s < kStreamCount; ++s)
        {
            transfer.Transfer(mode[s], kModes[s]);
            mode[s] = mode[s] < 0 ? 0 : (mode[s] > 2 ? 2 : mode[s]);
            transfer.Transfer(vectorComponentCount[s], kCounts[s]);
            vectorComponentCount[s] = vectorComponentCount[s] < 1 ? 1 : (vectorComponentCount[s] > kVectorComponents ? kVectorComponents : vectorComponentCount[s]);
            transfer.Transfer(color[s], kColors[s]);
            for (int c = 0; c < kVectorComponents; ++c)
                transfer.Transfer(vector[s][c], kVectors[s][c]);
        }
    }
};
