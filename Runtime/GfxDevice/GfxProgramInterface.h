#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// GPU programs and the values they read: creating and destroying programs and their parameters,
// binding program sets and property sheets, and the constant buffers (temporary ones included)
// the values go through. Called on the thread that owns the device; creating, destroying and the
// temporary constant buffers get their shared body from GfxDevice.
class GfxProgramInterface
{
public:
    // ---- Programs and constant buffers ----
    virtual void SetShaderProperties(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties) { SetShaderProperties(properties); }
    // The program of the type from its code: length bytes, which may hold zeros (a Metal
    // blob); the text programs read only up to the first zero byte.
    virtual GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs) = 0;
    // The programs of a device that binds on the main thread, with the material and global sheets
    // their values come from.
    virtual void SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    virtual void DestroyGpuProgramParameters(GpuProgramParameters* parameters) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program) = 0;
    virtual void UpdateConstantBuffer(int id, const void* data, int size) { (void)id, (void)data, (void)size; }
    virtual void SetConstantBuffers(int count, const int* ids, const int* bindIndices) { (void)count, (void)ids, (void)bindIndices; }
    virtual void AllocateTempConstantBufferMemory(void** out, const int* sizes, int count) = 0;
    virtual void UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count) = 0;

    // ---- Debug names ----
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) { (void)program, (void)name; }

    // ---- Instancing constant buffers ----
    // Instanced draws in runtime-sized mode: the programs' declared instancing constant buffers
    // (keys: size << 32 | name ID) are served by the buffers of the replacement keys, whose
    // instance arrays hold arraySize elements; given the declared keys as replacements (array
    // size 0) the declared buffers serve again.
    virtual void SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize)
    {
        (void)declaredKeys, (void)replacementKeys, (void)count, (void)arraySize;
    }

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxProgramInterface() = default;
};

// The current device's program operations (GetGfxDevice() seen through this interface).
GfxProgramInterface& GetGfxProgramInterface();
