#pragma once
#include <cstdint>
#include "Runtime/Utilities/FrameTimingRecord.h"
#include "Runtime/Utilities/ShellPresentTag.h"

// What the application shell and the graphics devices both name: the shell's rendering APIs and
// the record a present hands the shell. Plain values, copied freely; neither side owns the other.

// Rendering APIs of the shell.
enum ZelkoRenderingApi
{
    kZelkoApiNone = 0,
    kZelkoApiOpenGLES2 = 2,
    kZelkoApiOpenGLES3 = 3,
    kZelkoApiMetal = 4
};

// What a present hands the shell: the player loop's timing of the frame, then the device's frame
// statistics, then the shell's tag taken where the present was asked for.
struct ZelkoPresentRecord
{
    FrameTimingRecord frameTiming = {};
    int32_t drawCalls = 0;
    int32_t batches = 0;
    int64_t primitives = 0;
    int64_t vertices = 0;
    int64_t renderTargetChanges = 0;
    int64_t bufferUploads = 0;
    int64_t clears = 0;
    int64_t presents = 0;
    ZelkoPresentTag tag;
};
