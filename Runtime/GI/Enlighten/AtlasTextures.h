#pragma once
#include <atomic>
#include <cstdint>

// One realtime GI atlas in use: its three textures (0 irradiance, 1 directionality, 2 the copies
// of the systems' RGBX images) by instance ID, whether each changed since its last upload and
// whether its last write was valid, and how many system outputs are placed in it (two a system).
// The main thread makes, uploads and frees records; the kit's threads set the dirty and valid flags
// of outputs 0 and 1 as they write them, and systems give their uses back as they go.
struct AtlasTextures
{
    int32_t textureIDs[3] = {0, 0, 0};
    std::atomic<bool> dirty[3] = {false, false, false};
    std::atomic<bool> valid[3] = {false, false, false};
    // Starts at 1 for the output that creates the record.
    std::atomic<int32_t> useCount{1};

    // Destroys the record's textures (those that still exist) and clears their IDs; a record still
    // in use (useCount above 0) logs an error and keeps them.
    static void Release(AtlasTextures& record);
};
