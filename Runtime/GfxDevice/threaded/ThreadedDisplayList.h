#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DisplayListPatches.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class GfxDeviceClient;
class ShaderPropertySheet;
struct BuiltinShaderParamValues;
class ThreadedDisplayList;

// A recorded piece of a device's command stream that can be played many times. Shared between
// the thread that calls it and the render worker that replays it; the last release destroys it
// on whichever thread drops the count to zero.
class GfxDisplayList : public ThreadSharedObject<GfxDisplayList>
{
public:
    explicit GfxDisplayList(MemLabelId label) : ThreadSharedObject<GfxDisplayList>(label) {}
    // Plays the list on the current device with the shader values of sheet (and of the device's
    // built-ins) patched in.
    virtual void Call(const ShaderPropertySheet* sheet) = 0;
};

// What a device client records into while a display list is open (context 1), or the main
// ring's own (context 0): the patches the parameter streams noted, whether an operation that must
// not repeat was recorded, whether shaders were set and with which stages, the stencil-reference
// bits, and the lists the recording calls (each holding the reference its call took).
struct DisplayListRecordingContext
{
    DisplayListPatches patches;
    bool notReplayable = false;
    bool shadersSet = false;
    // Bit per shader stage: those the last bind made active.
    uint32_t activeStages = 0;
    int32_t stencilRefBits = 0;
    dynamic_array<ThreadedDisplayList*> calledLists{kMemGfxThread};

    // Empty for the next recording; the references to called lists are the caller's to pass on.
    void Reset()
    {
        patches.Clear();
        notReplayable = false;
        shadersSet = false;
        activeStages = 0;
        stencilRefBits = 0;
        calledLists.clear();
    }
};

// A device client's display list: the recorded bytes (a complete command stream that ends with
// command 10132), the patches of the values each call fills in, the lists its bytes call, the
// stage flags and stencil-reference bits the recording left. The bytes are patched by the worker
// (a threaded client) or by the thread that holds the real device, one call at a time in stream
// order, and are replayed in place: a call costs its command and its values, never a copy.
class ThreadedDisplayList : public GfxDisplayList
{
public:
    // Copies size bytes and the context's patches, flags and called lists (whose references
    // pass to the list). One reference, the creator's.
    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, uint32_t size, const DisplayListRecordingContext& context);
    ~ThreadedDisplayList() override;

    void Call(const ShaderPropertySheet* sheet) override;

    const uint8_t* GetBytes() const { return m_Bytes.data(); }
    uint32_t GetSize() const { return uint32_t(m_Bytes.size()); }
    const DisplayListPatches& GetPatches() const { return m_Patches; }
    bool SetsShaders() const { return m_SetsShaders; }
    uint32_t GetActiveStages() const;
    int32_t GetStencilRefBits() const { return m_StencilRefBits; }
    size_t GetCalledListCount() const { return m_CalledLists.size(); }

    // The values of one call, in the order the call sends them: every float, vector and matrix
    // patch its elements, a binding per texture patch, a word per buffer patch
    // (GetPatches().GetCallBytes() bytes into out). Absent values give zeros, identity matrices,
    // zero bindings and 0; so does a cached value whose range lies outside the sheet's values.
    void FetchValues(const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins, uint8_t* out) const;
    // Writes a call's values (FetchValues' layout) into the bytes at the patches' offsets.
    void ApplyValues(const uint8_t* values);
    // Fetches each patch's values straight into the bytes.
    void PatchInPlace(const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins);
    // Before each replay: a reference on every list the bytes call, which each such call's
    // replay gives back.
    void HoldCalledLists() const;

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 16> m_Bytes{kMemDynamicArray};
    DisplayListPatches m_Patches;
    dynamic_array<ThreadedDisplayList*> m_CalledLists{kMemGfxDevice};
    bool m_SetsShaders;
    uint8_t m_ActiveStages[6];
    int32_t m_StencilRefBits;
};
