#pragma once
#include <cstdint>

// One row segment handed to a blitter kernel: conversion kernels read count pixels at src0 and
// write count pixels at dst; scaling kernels produce count destination pixels from the source
// rows src0 (and src1 for bilinear kernels) at 16.16 positions xStart + i x xStep. A plain record:
// kernels keep no state, so any thread may run them on memory it holds.
struct BlitSpan
{
    uint8_t* dst;
    const uint8_t* src0;
    const uint8_t* src1;
    uint8_t dstBytesPerPixel;
    uint8_t srcBytesPerPixel;
    uint64_t count;
    uint32_t xStart;
    uint32_t xStep;
    // The weight of src1: a 16-bit fraction for integer kernels, a float in 0-1 for floating-point
    // kernels (read through the accessors).
    uint32_t yWeight;
};

typedef void (*BlitKernel)(const BlitSpan& span);

// A kernel with a variant that converts blockSize pixels per step; both give the same bytes.
struct BlockedBlitKernel
{
    BlitKernel kernel;
    BlitKernel blockKernel;
    uint32_t blockSize;
};

union BlitKernelPayload
{
    BlitKernel kernel;
    const BlockedBlitKernel* blocked;
};

typedef void (*BlitKernelInvoke)(const BlitSpan& span, const BlitKernelPayload& payload);

void InvokeBlitKernel(const BlitSpan& span, const BlitKernelPayload& payload);
void InvokeBlockedBlitKernel(const BlitSpan& span, const BlitKernelPayload& payload);

// A cell of the blitter's kernel tables; a null invoke is no kernel.
struct BlitKernelRef
{
    BlitKernelInvoke invoke;
    BlitKernelPayload payload;

    bool IsValid() const { return invoke != nullptr; }
    void operator()(const BlitSpan& span) const { invoke(span, payload); }
};

constexpr BlitKernelRef MakeBlitKernelRef(BlitKernel kernel)
{
    BlitKernelRef ref{nullptr, {nullptr}};
    if (kernel != nullptr)
    {
        ref.invoke = &InvokeBlitKernel;
        ref.payload.kernel = kernel;
    }
    return ref;
}

constexpr BlitKernelRef MakeBlockedBlitKernelRef(const BlockedBlitKernel& blocked)
{
    BlitKernelRef ref{&InvokeBlockedBlitKernel, {nullptr}};
    ref.payload.blocked = &blocked;
    return ref;
}

inline float BlitSpanFloatWeight(const BlitSpan& span)
{
    float weight;
    __builtin_memcpy(&weight, &span.yWeight, sizeof(weight));
    return weight;
}

inline void SetBlitSpanFloatWeight(BlitSpan& span, float weight)
{
    __builtin_memcpy(&span.yWeight, &weight, sizeof(weight));
}
