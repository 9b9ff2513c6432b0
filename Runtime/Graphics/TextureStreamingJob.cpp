/*
 * Turns camera and renderer positions into a mip level per streamed texture, fits those levels to
 * a memory budget and lists the textures whose loaded level should change. The job fills one
 * slice's entries from that slice's renderers, merges all slices into a combined view, sorts it by
 * priority and distance, shifts levels toward the budget and then builds the load list. A lower
 * level number is finer and takes more memory throughout. The shared data record is only read;
 * everything computed goes into the results record and the job structure, which belong to the job
 * until its fence is done.
 */
#include "Runtime/Graphics/TextureStreamingJob.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Graphics/TextureStreamingData.h"

namespace
{
// The largest value that fits in 24 bits, and one a float holds exactly, so a capped distance
// cannot spill into the priority byte of the sort key.
constexpr float kDistanceCap = 16777215.0f;
constexpr int kNoLevel = 127;

// A level clamped to the limits: the upper bound first, then the lower one.
int ClampLevel(int level, int maxLevelReduction, int masterTextureLimit)
{
    // The order decides which bound wins when they cross: with a reduction of 2 and a master limit
    // of 3, level 0 becomes 3, not 2.
    level = level < maxLevelReduction ? level : maxLevelReduction;
    return level > masterTextureLimit ? level : masterTextureLimit;
}

// The level a texture has before any camera sees it: its requested level, else the coarsest.
int BaseLevel(const StreamingTextureRecord& record, int maxLevelReduction, int masterTextureLimit)
{
    // A free record counts as having no level, so it ends at the reduction limit like a texture
    // without a request.
    const int base = !record.IsFree() && record.requestedLevel <= kNoLevel ? int(record.requestedLevel) : kNoLevel;
    return ClampLevel(base, maxLevelReduction, masterTextureLimit);
}

// Measures to the nearest point of the box and not to its centre, so a camera inside a large
// renderer gets 0 and thereby the finest level.
float DistanceSquaredToBounds(const float (&point)[3], const StreamingRendererRecord& renderer)
{
    float d2 = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Positive only outside the box on this axis: with centre 0, extent 1 and the point at 4
        // the offset is 3, which adds 9. A negative offset means the point lies within the extent
        // and adds nothing.
        const float offset = std::fabs(point[axis] - renderer.center[axis]) - renderer.extents[axis];
        if (offset > 0.0f)
            d2 += offset * offset;
    }
    return d2;
}

int64_t ChainAt(const StreamingTextureRecord& record, int level)
{
    return int64_t(record.GetChainSize(level < 0 ? 0 : level));
}
}

namespace
{
// k of the level formula: the squared pixel distance of the camera's half height.
float CameraLevelScale(const StreamingCameraRecord& camera)
{
    // The field of view is in degrees, and the product is half of it in radians. At 90 degrees and
    // 1080 pixels the tangent is about 1, so k is about 540 x 540 = 291600.
    const float halfHeight = float(camera.pixelHeight) * 0.5f / std::tan(camera.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f);
    return halfHeight * halfHeight;
}

int LevelAtDistance(float k, float mipBias, float d2, float texelCount, float metric, int maxLevelReduction, int masterTextureLimit)
{
    // Settled first because the logarithm of a distance of 0 is minus infinity, which the camera's
    // bias could not shift.
    if (d2 < 1e-6f)
        return ClampLevel(0, maxLevelReduction, masterTextureLimit);
    // Half the log2 of a squared ratio is the log2 of the ratio, so doubling the distance adds one
    // level. With d2 100, 1048576 texels, k 291600, metric 1 and no bias the level is about 4.2,
    // which a reduction limit of 2 turns into 2.
    const float level = 0.5f * std::log2(d2 * texelCount / (k * metric)) + mipBias;
    // A camera without pixels or field of view gives an infinite or undefined level: it is
    // settled before any conversion to an integer.
    if (std::isnan(level) || level < float(masterTextureLimit))
        return ClampLevel(masterTextureLimit, maxLevelReduction, masterTextureLimit);
    if (level >= float(maxLevelReduction))
        return ClampLevel(maxLevelReduction, maxLevelReduction, masterTextureLimit);
    // Rounds down, since the cast alone rounds toward zero: -0.5 becomes about -1.5 and then -1,
    // while 1.7 becomes 1. The two checks above keep the value between the limits, so the cast
    // cannot overflow.
    const int rounded = int(level < 0.0f ? level - 0.99999994f : level);
    return ClampLevel(rounded, maxLevelReduction, masterTextureLimit);
}
}

// Shares LevelAtDistance with the job, so both give the same level for the same input. The job
// calls it directly because it works out k just once per camera.
int ComputeCameraMipLevel(const StreamingCameraRecord& camera, float d2, float texelCount, float metric, int maxLevelReduction,
                          int masterTextureLimit)
{
    return LevelAtDistance(CameraLevelScale(camera), camera.mipBias, d2, texelCount, metric, maxLevelReduction, masterTextureLimit);
}

uint32_t ComputeStreamingSortKey(int priority, float distanceSquared)
{
    const float distance = std::isfinite(distanceSquared) && distanceSquared < kDistanceCap ? (distanceSquared > 0.0f ? distanceSquared : 0.0f)
                                                                                           : kDistanceCap;
    // Smaller keys come first, so a higher priority wins and distance decides only between equal
    // priorities. Priority 0 at squared distance 100 gives 0x7F000064, while priority 127 has a
    // top byte of 0 and precedes it.
    return (uint32_t(127 - priority) & 0xFFu) << 24 | (uint32_t(distance) & 0xFFFFFFu);
}

void TextureStreamingJob(void* userData)
{
    TextureStreamingJobData& job = *static_cast<TextureStreamingJobData*>(userData);
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    const int maxReduction = job.maxLevelReduction;
    const int masterLimit = job.masterTextureLimit;
    const size_t textureCount = data.textures.size();
    // A texture beyond the end of the live marks counts as not live, so the marks may be shorter
    // than the texture list.
    const auto isLive = [&](size_t index) { return index < data.live.size() && data.live[index] != 0; };

    // 1-2: this slice's levels from its renderers and the cameras.
    if (job.slice >= 0 && job.slice < results.GetSliceCount())
    {
        dynamic_array<SliceEntry>& slice = *results.slices[size_t(job.slice)];
        // Only this slice starts over. The entries of the other slices stay as they are and still
        // count in the combined view below.
        for (size_t i = 0; i < slice.size() && i < textureCount; ++i)
            slice[i] = SliceEntry{kStreamingNoDistance, uint8_t(BaseLevel(data.textures[i], maxReduction, masterLimit))};
        const size_t perSlice = size_t(results.renderersPerSlice > 0 ? results.renderersPerSlice : 1);
        const size_t first = size_t(job.slice) * perSlice;
        // With 512 renderers per slice, slice 2 covers 1024 up to 1535, or fewer when the list
        // ends earlier. If the list ends before the slice begins, the loop below does nothing.
        const size_t end = std::min(first + perSlice, data.renderers.size());
        for (const StreamingCameraRecord& camera : job.cameras)
        {
            const float k = CameraLevelScale(camera);
            for (size_t r = first; r < end; ++r)
            {
                const StreamingRendererRecord& renderer = data.renderers[r];
                const uint32_t count = renderer.GetPairCount();
                if (count == 0 || renderer.firstPair < 0)
                    continue;
                const float d2 = DistanceSquaredToBounds(camera.position, renderer);
                for (uint32_t p = 0; p < count; ++p)
                {
                    const RendererTexturePair& pair = data.pairs[size_t(renderer.firstPair) + p];
                    const size_t index = size_t(pair.textureIndex);
                    if (pair.textureIndex < 0 || !isLive(index) || index >= slice.size())
                        continue;
                    const StreamingTextureRecord& texture = data.textures[index];
                    SliceEntry& entry = slice[index];
                    // A requested level overrules the cameras, so neither the distance nor the
                    // pair's metric matters for this texture.
                    if (texture.requestedLevel != StreamingTextureRecord::kNoRequestedLevel)
                    {
                        entry.level = texture.requestedLevel;
                        entry.distanceSquared = kStreamingNoDistance;
                        continue;
                    }
                    const int level = LevelAtDistance(k, camera.mipBias, d2, texture.texelCount, pair.metric, maxReduction, masterLimit);
                    // The finest level over all cameras and pairs survives. The entry starts at
                    // the base level, so a camera can only refine it.
                    if (level < entry.level)
                        entry.level = uint8_t(level);
                    entry.distanceSquared = d2;
                }
            }
        }
    }

    // 3: the combined view over every slice.
    dynamic_array<CombinedEntry>& combined = results.combined;
    for (size_t i = 0; i < combined.size() && i < textureCount; ++i)
    {
        const uint8_t base = uint8_t(BaseLevel(data.textures[i], maxReduction, masterLimit));
        // This base lasts only for a texture that no slice has an entry for; the first slice that
        // has one replaces it.
        combined[i].desiredLevel = combined[i].budgetedLevel = base;
        combined[i].distanceSquared = kStreamingNoDistance;
        bool first = true;
        for (const dynamic_array<SliceEntry>* slice : results.slices)
        {
            if (i >= slice->size())
                continue;
            const SliceEntry& entry = (*slice)[i];
            // The first entry is taken even when it is coarser than the base, and later ones only
            // when finer: levels 2, 0 and 1 give 0.
            if (first || entry.level < combined[i].desiredLevel)
                combined[i].desiredLevel = combined[i].budgetedLevel = entry.level;
            if (first || entry.distanceSquared < combined[i].distanceSquared)
                combined[i].distanceSquared = entry.distanceSquared;
            first = false;
        }
    }
    const size_t count = std::min(combined.size(), textureCount);

    // 4: the budget.
    TextureStreamingStatistics& stats = job.statistics;
    const int64_t budget = int64_t(job.budget);
    stats.nonStreamedMemory = int64_t(job.nonStreamedMemory);
    stats.budget = budget;
    // The non-streamed memory is part of each total, so it uses up budget that streamed textures
    // then cannot have.
    stats.fullMemory = stats.desiredMemory = stats.loadedMemory = int64_t(job.nonStreamedMemory);
    for (size_t i = 0; i < count; ++i)
    {
        if (!isLive(i))
            continue;
        const StreamingTextureRecord& texture = data.textures[i];
        stats.fullMemory += ChainAt(texture, 0);
        stats.desiredMemory += ChainAt(texture, combined[i].desiredLevel);
        stats.loadedMemory += ChainAt(texture, texture.GetLoadedLevel());
    }
    int64_t budgeted = stats.desiredMemory;
    dynamic_array<int32_t>& order = results.order;
    // The sort below covers the values 0 to ordered - 1, all of them valid indices into the
    // combined entries.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    for (size_t i = 0; i < count; ++i)
        combined[i].sortKey = ComputeStreamingSortKey(data.textures[i].priority, combined[i].distanceSquared);
    const size_t ordered = std::min(order.size(), count);
    std::sort(order.begin(), order.begin() + ordered, [&](int32_t a, int32_t b) {
        // Equal keys fall back to the index, which makes the order total and gives the same result
        // on each run with the same input.
        return combined[size_t(a)].sortKey != combined[size_t(b)].sortKey ? combined[size_t(a)].sortKey < combined[size_t(b)].sortKey : a < b;
    });
    // With memory to spare, textures keep a finer level they already have or are loading, the most
    // important first. With a budget of 100 and 90 in use, going from size 10 to 18 gives 98 and
    // is kept. The first one that does not fit ends the walk.
    if (budgeted <= budget)
    {
        for (size_t o = 0; o < ordered; ++o)
        {
            const size_t i = size_t(order[o]);
            const StreamingTextureRecord& texture = data.textures[i];
            const int target = texture.GetTargetLevel();
            if (!isLive(i) || target == kNoLevel || target >= combined[i].budgetedLevel)
                continue;
            const int64_t changed = budgeted - ChainAt(texture, combined[i].budgetedLevel) + ChainAt(texture, target);
            if (changed > budget)
                break;
            budgeted = changed;
            combined[i].budgetedLevel = uint8_t(target);
        }
    }
    else
    {
        // Starts at the lowest priority among live textures, so those lose detail first. It stays
        // 256 when none is live, and the loop below then ends after one pass.
        int threshold = 256;
        for (size_t i = 0; i < textureCount; ++i)
            if (isLive(i))
                threshold = std::min(threshold, int(data.textures[i].priority));
        while (budgeted > budget)
        {
            bool changed = false, skipped = false;
            // Walks from the least important end and takes one level per texture and pass, which
            // spreads the loss. With priorities 0 and 2, the second texture is left alone for two
            // passes and joins in the third.
            for (size_t o = ordered; o-- > 0 && budgeted > budget;)
            {
                const size_t i = size_t(order[o]);
                const StreamingTextureRecord& texture = data.textures[i];
                if (!isLive(i) || combined[i].budgetedLevel >= 8 || combined[i].budgetedLevel >= maxReduction)
                    continue;
                if (texture.priority > threshold)
                {
                    skipped = true;
                    continue;
                }
                const int level = combined[i].budgetedLevel;
                budgeted -= ChainAt(texture, level) - ChainAt(texture, level + 1);
                combined[i].budgetedLevel = uint8_t(level + 1);
                changed = true;
            }
            // A skipped texture keeps the loop alive although nothing changed, because the rising
            // threshold will reach it. With neither, all live textures are as coarse as allowed
            // and the total stays above the budget.
            if (!changed && !skipped)
                break;
            ++threshold;
        }
    }
    stats.budgetedMemory = budgeted;

    // 5: the load list. Each texture is listed at most once; both walks go on from where they
    // stopped.
    int64_t room = budget - stats.loadedMemory;
    for (size_t i = 0; i < count; ++i)
        if (isLive(i) && data.textures[i].IsLoading())
            room -= ChainAt(data.textures[i], data.textures[i].GetTargetLevel()) - ChainAt(data.textures[i], data.textures[i].GetLoadedLevel());
    const auto wantsLoad = [&](size_t i) {
        const StreamingTextureRecord& t = data.textures[i];
        return isLive(i) && !t.IsLoading() && int(combined[i].budgetedLevel) < t.GetLoadedLevel();
    };
    const auto wantsUnload = [&](size_t i) {
        const StreamingTextureRecord& t = data.textures[i];
        return isLive(i) && !t.IsLoading() && int(combined[i].budgetedLevel) > t.GetLoadedLevel();
    };
    // The front cursor looks for loads from the most important end, the back cursor for unloads
    // from the least important. No texture meets both conditions, so the two cannot list the same
    // one.
    size_t front = 0, back = ordered;
    const size_t capacity = std::min(results.loadList.size(), textureCount);
    size_t listed = 0;
    while (listed < capacity)
    {
        while (front < ordered && !wantsLoad(size_t(order[front])))
            ++front;
        while (back > 0 && !wantsUnload(size_t(order[back - 1])))
            --back;
        const bool hasLoad = front < ordered;
        const bool hasUnload = back > 0;
        if (!hasLoad && !hasUnload)
            break;
        if (hasLoad)
        {
            const size_t i = size_t(order[front]);
            const int64_t cost = ChainAt(data.textures[i], combined[i].budgetedLevel) - ChainAt(data.textures[i], data.textures[i].GetLoadedLevel());
            // A load that does not fit waits for an unload. With room 10, a load costing 16 and an
            // unload freeing 12, the unload is listed first, room becomes 22 and the load then
            // fits. When no unload is left, the load is listed regardless of room.
            if (cost <= room || !hasUnload)
            {
                results.loadList[listed++] = int32_t(i);
                room -= cost;
                ++front;
                continue;
            }
        }
        // An unload exists here: either a load was held back for it, or there was no load and the
        // check above would have ended the loop.
        const size_t i = size_t(order[back - 1]);
        results.loadList[listed++] = int32_t(i);
        room += ChainAt(data.textures[i], data.textures[i].GetLoadedLevel()) - ChainAt(data.textures[i], combined[i].budgetedLevel);
        --back;
    }
    results.loadListLength = int32_t(listed);
    // A set order tells the manager's Update that there are results to apply. Both pointers lead
    // into the results record and are valid only as long as its arrays are.
    job.order = order.data();
    job.combined = combined.data();
    // 6
    job.data->Release();
    job.data = nullptr;
}
