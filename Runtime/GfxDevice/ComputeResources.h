#pragma once
#include <cstdint>
#include <vector>

// What a compute kernel declares, as a device reads it from the linked program: its thread-group
// size, loose uniforms, constant buffers with their members, textures, buffers and images. Names
// are property ids. Vectors give their component count in rows with one column; matrices their
// rows and columns. Filled by the device's ResolveComputeProgramResources, read by the compute
// code that sets the kernel's values; plain data, used on the thread that owns the device.
struct ComputeKernelUniform
{
    int32_t nameID = -1;
    int32_t location = -1;
    // 0 float, 1 int, anything else unsigned.
    int32_t type = 0;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};

struct ComputeKernelConstantBuffer
{
    int32_t nameID = -1;
    uint32_t size = 0;
    int32_t binding = -1;
    std::vector<ComputeKernelUniform> members;
};

struct ComputeKernelTexture
{
    int32_t nameID = -1;
    int32_t unit = -1;
    // -1 when the texture has no sampler of its own.
    int32_t sampler = -1;
    int32_t samplerUnit = -1;
    int32_t dimension = 2;
};

struct ComputeKernelBuffer
{
    int32_t nameID = -1;
    int32_t binding = -1;
    int32_t counterBinding = -1;
};

struct ComputeKernelImage
{
    int32_t nameID = -1;
    int32_t binding = -1;
};

struct ComputeKernelResources
{
    uint32_t threadGroupSize[3] = {0, 0, 0};
    std::vector<ComputeKernelUniform> uniforms;
    std::vector<ComputeKernelConstantBuffer> constantBuffers;
    std::vector<ComputeKernelTexture> textures;
    std::vector<ComputeKernelBuffer> buffers;
    std::vector<ComputeKernelImage> images;
};

// The resources one dispatch binds. A counter word holds the atomic-counter binding in its low 32
// bits and the counter's byte offset in its high 32 bits; either negative means no counter. An
// image whose binding has bit 31 set is a texture (its id in idOrHandle), else a compute buffer.
struct ComputeResourceBindings
{
    struct Texture
    {
        uint32_t texture;
        int32_t unit;
        uint32_t sampler;
        int32_t dimension;
    };
    struct Buffer
    {
        uint32_t handle;
        uint32_t binding;
        int64_t counter;
    };
    struct Image
    {
        uint32_t idOrHandle;
        uint32_t binding;
        int64_t counter;
    };
    std::vector<Texture> textures;
    std::vector<Buffer> buffers;
    std::vector<Image> images;
};

// The counter word of a binding and a byte offset.
constexpr int64_t MakeComputeCounterWord(int32_t binding, int32_t offset)
{
    return int64_t((uint64_t(uint32_t(offset)) << 32) | uint32_t(binding));
}
constexpr int64_t kComputeNoCounter = MakeComputeCounterWord(-1, -1);
