#pragma once
// The state block of a pass: its pass type and the six stage programs (slot 0 unused by the
// stored form), one reference held on each. The render-state values join it with pass binding.
// Main thread.
#include <cstdint>

namespace Tessik
{
class Program;

class ShaderState
{
public:
    static constexpr int kStageCount = 6;

    explicit ShaderState(int passType) : m_PassType(passType) {}
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Keeps the program (one reference of its own) when it has subprograms; a program without
    // any leaves the stage empty.
    void SetProgram(int stage, Program* program);
    Program* GetProgram(int stage) const { return m_Programs[stage]; }
    int GetPassType() const { return m_PassType; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }

private:
    Program* m_Programs[kStageCount] = {};
    int m_PassType;
    int32_t m_GpuProgramID = -1;
};
}
