#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class TextureStreamingData;
class TextureStreamingResults;
struct CombinedEntry;

// A camera as the mip-selection job evaluates it (built from the camera's level-of-detail
// parameters). The orthographic fields travel along; the job treats every camera as perspective.
struct StreamingCameraRecord
{
    bool orthographic;
    float position[3];
    float fieldOfView;
    float orthographicSize;
    int32_t pixelHeight;
    float mipBias;
};

// The memory figures of one job: the non-streamed memory, the budget, and the memory at the
// loaded, budgeted and desired levels and at full resolution (levels 0..8); -1 where not computed.
struct TextureStreamingStatistics
{
    int64_t nonStreamedMemory = 0;
    int64_t budget = 0;
    int64_t loadedMemory = -1;
    int64_t budgetedMemory = 0;
    int64_t desiredMemory = 0;
    int64_t fullMemory = 0;
};

// What one run of the mip-selection job gets and gives. The main thread fills the inputs, hands
// the job one reference to the data record (the job drops it) and a results record no one else
// holds; it reads the outputs only after the job's fence is done.
struct TextureStreamingJobData
{
    int slice = 0;
    dynamic_array<StreamingCameraRecord> cameras{kMemTextureStreaming};
    uint64_t budget = 0;
    uint64_t nonStreamedMemory = 0;
    uint8_t maxLevelReduction = 2;
    uint8_t masterTextureLimit = 0;
    TextureStreamingData* data = nullptr;
    TextureStreamingResults* results = nullptr;
    // Written by the job.
    const int32_t* order = nullptr;
    const CombinedEntry* combined = nullptr;
    TextureStreamingStatistics statistics;
};

// The job (a job function over a TextureStreamingJobData): the levels the slice's cameras want,
// the levels that fit the budget by priority and distance, and the load list. Any thread.
void TextureStreamingJob(void* jobData);

// The level a camera wants for a texture of texelCount texels with the renderer's metric at
// squared distance d2: 0 when d2 is below 1e-6, else 0.5 x log2(d2 x texels / (k x metric)) + bias
// rounded down, at most maxLevelReduction and at least masterTextureLimit. An infinite result
// counts as the coarsest allowed level, minus infinity and NaN as the finest.
int ComputeCameraMipLevel(const StreamingCameraRecord& camera, float d2, float texelCount, float metric, int maxLevelReduction,
                          int masterTextureLimit);
// The sort key of a combined entry: (127 - priority) in the top 8 bits, the distance (at most
// 16777215; one that is not finite counts as that) in the low 24.
uint32_t ComputeStreamingSortKey(int priority, float distanceSquared);
