#pragma once
#include <cstdint>

// What a shader-compiler extension plug-in configures: the keywords it reserves (one bit of a
// 256-bit mask each, at the keyword registry's index) and the program and shader masks it asks
// for (each setter ORs into its mask). The interface is the plug-in's view, in this slot order.
class IZelkoShaderCompilerExtPluginConfigure
{
public:
    virtual ~IZelkoShaderCompilerExtPluginConfigure() {}
    virtual void ReserveKeyword(const char* keyword) = 0;
    virtual void SetProgramMask(uint32_t mask) = 0;
    virtual void SetShaderMask(uint32_t mask) = 0;
};

// The engine's configuration object. A keyword the registry does not know (or no registry to ask)
// reserves nothing. Main thread.
class ZelkoShaderCompilerExtPluginConfigure final : public IZelkoShaderCompilerExtPluginConfigure
{
public:
    void ReserveKeyword(const char* keyword) override;
    void SetProgramMask(uint32_t mask) override { m_ProgramMask |= mask; }
    void SetShaderMask(uint32_t mask) override { m_ShaderMask |= mask; }

    const uint64_t (&GetReservedKeywords() const)[4] { return m_ReservedKeywords; }
    uint32_t GetProgramMask() const { return m_ProgramMask; }
    uint32_t GetShaderMask() const { return m_ShaderMask; }
    // Whether the keyword set (256 bits) holds a reserved keyword.
    bool UsesReservedKeywords(const uint64_t (&keywordSet)[4]) const;
    // Nothing reserved, both masks empty.
    void Clear();

private:
    uint64_t m_ReservedKeywords[4] = {0, 0, 0, 0};
    uint32_t m_ProgramMask = 0;
    uint32_t m_ShaderMask = 0;
};
