#pragma once
#include <cstdint>

struct ComputeProgram;

// The device client's compute handles. A caller of the client holds a handle where it would hold
// the real device's object: the program handle's address stands for the program (the engine
// keeps it as an opaque ComputeProgram*), a constant buffer's id names its handle in the client's
// table. The real object is null (0) until the real device made it: at once while the calling
// thread holds the device, or when the worker ran the creation command. A handle lives until its
// destroy has run (by the worker when recording), which frees it.
struct ClientComputeProgram
{
    ComputeProgram* real = nullptr;
};

struct ClientComputeConstantBuffer
{
    int32_t real = 0;
    int32_t size = 0;
};
