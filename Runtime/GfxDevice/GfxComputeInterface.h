#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ComputeKernelResources;
struct ComputeKernelUniform;
struct ComputeResourceBindings;

// Compute on a device: compute programs, their uniforms and constant buffers, buffer data and
// counters, random-write targets, dispatches, asynchronous readback and the unique ids of buffers
// compute writes. Called on the thread that owns the device. The unique ids get their shared
// body from GfxDevice; every other operation defaults to doing nothing (null, false), which is
// what a device without compute keeps.
class GfxComputeInterface
{
public:
    // ---- Unique buffer ids ----
    // Unique IDs of buffers that compute programs write (asked of the real device); an ID
    // returned through ReleaseUniqueID may be handed out again.
    virtual uint32_t AllocateUniqueID() = 0;
    virtual void ReleaseUniqueID(uint32_t id) = 0;

    // ---- Compute ----
    virtual void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) { (void)buffer, (void)data, (void)size, (void)offset; }
    virtual void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) { (void)buffer, (void)destination, (void)size, (void)offset; }
    virtual void SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value) { (void)buffer, (void)value; }
    virtual void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) { (void)source, (void)destination, (void)offset; }
    // Asynchronous readback (AsyncReadbackRequest.h): the base makes and deletes plain records and
    // refuses every request with an error; a device that reads back overrides all four. Update
    // polls, or with wait blocks while the request is in flight.
    virtual GfxAsyncReadbackData* CreateAsyncReadbackData() = 0;
    virtual void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) = 0;
    virtual void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc) = 0;
    virtual void UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait) { (void)data, (void)wait; }
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) { (void)index, (void)texture; }
    virtual void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) { (void)index, (void)buffer; }
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasRandomWriteTargets() const { return false; }
    virtual ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize) { (void)code, (void)codeSize; return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgram*& program) { (void)program; }
    virtual void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge) { (void)program, (void)kernel, (void)merge; }
    virtual void CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs) { (void)count, (void)sizes, (void)outIDs; }
    virtual void DestroyComputeConstantBuffers(int count, int* ids) { (void)count, (void)ids; }
    virtual void SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data)
    {
        (void)program, (void)parameter, (void)byteSize, (void)data;
    }
    // For each i with a binding that is not negative: uploaded when bit i of dirtyMask is set
    // (sizes[i] bytes from data + offsets[i]), then bound at uniform-buffer index bindings[i].
    virtual void UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes,
                                              const uint32_t* offsets, const int* bindings)
    {
        (void)count, (void)ids, (void)dirtyMask, (void)data, (void)sizes, (void)offsets, (void)bindings;
    }
    virtual void UpdateComputeResources(const ComputeResourceBindings& bindings) { (void)bindings; }
    virtual void EndComputeEncoding() {}
    // The program the next compute resources and dispatch belong to (a device that binds
    // resources per program, as Metal does, begins its compute work here), and a device setting
    // of the caller's for compute work (nothing here takes one).
    virtual void SetComputeProgram(ComputeProgram* program) { (void)program; }
    virtual void SetComputeOption(int value) { (void)value; }
    virtual void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) { (void)program, (void)x, (void)y, (void)z; }
    virtual void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) { (void)program, (void)args, (void)offset; }
    virtual void SwitchCommandQueue(int queue) { (void)queue; }

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxComputeInterface() = default;
};

// The current device's compute operations (GetGfxDevice() seen through this interface).
GfxComputeInterface& GetGfxComputeInterface();
// The real device's compute operations (GetRealGfxDevice()), which the unique buffer ids are asked of.
GfxComputeInterface& GetRealGfxComputeInterface();
