#pragma once
// One keyword variant of one stage program: its parameter description, vertex-channel bindings,
// keyword set, program type and code, and the device's GPU program, created lazily on first use
// (EnsureGpuProgram) and then kept; the code and debug name are freed once it exists. Made on
// the main thread with its shader; EnsureGpuProgram may run on any thread that draws, and two
// callers racing for it leave exactly one program created. Destroyed through
// GfxDevice::DestroySubProgram (which frees the GPU program too).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;
struct SerializedSubProgram;

namespace Tessik
{
class SubProgram
{
public:
    typedef std::vector<int32_t> UsedPropertyList;

    SubProgram(const ShaderKeywordSet& keywords, int programType, const uint8_t* code, size_t codeLength, const char* debugName,
               UsedPropertyList* passProperties, int32_t ownerInstanceID);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // The variant of a stored subprogram, or null when this device cannot use it (tier,
    // requirements, program type, too many textures or random-write targets). A blob index is
    // followed into the shader's program records; a missing or unreadable record is logged and
    // the subprogram is made without code.
    static SubProgram* CreateFromSerialized(const SerializedSubProgram& serialized, UsedPropertyList* passProperties, const Shader* shader);

    void EnsureGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int GetGpuProgramType() const { return m_GpuProgramType; }
    int GetVertexInputMask() const { return m_VertexInputMask; }
    const int32_t* GetTexCoordTargets() const { return m_TexCoordTargets; }
    // Empty once the GPU program exists.
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    const core::string& GetDebugName() const { return m_DebugName; }

private:
    friend class ::GfxDevice;
    // Channels and parameters of the stored form; false when a device limit refuses the variant.
    bool FillFromSerialized(const SerializedSubProgram& serialized, const Shader* shader);
    void ReleaseGpuProgram();

    GpuProgramParameters* m_Parameters;
    int32_t m_VertexInputMask;
    std::atomic<GpuProgram*> m_GpuProgram;
    int32_t m_TexCoordTargets[kVertexInputChannelCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_GpuProgramType;
    dynamic_array<uint8_t> m_Code;
    core::string m_DebugName;
    UsedPropertyList* m_PassProperties;
    int32_t m_OwnerInstanceID;
    // Serialises creation, so the code is never freed while another creator reads it.
    std::mutex m_CreateMutex;
};

// Whether a program of the type can run on the current device (the null device takes every type).
bool IsGpuProgramTypeUsable(int programType);
}
