#pragma once
// The parsed form of a shader asset as it is stored: the property table with defaults, the
// subshaders with their passes and tags, the names of fallback and editor, and named
// dependencies. Every string and vector is followed by padding to 4 bytes in the stored form, a
// map is not. A new form is empty (no properties, no subshaders, empty names, flag false). A
// plain value owned by its Shader; one thread at a time.
#include <cstdint>
#include <vector>
#include "Runtime/Shaders/Tessik/SerializedPass.h"
#include "Runtime/Shaders/Tessik/SerializedTagMap.h"
#include "Runtime/Utilities/CoreString.h"

// The kind of a shader property, which decides the default its sheet gets.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4
};

// Property flags the runtime reads; the others are carried.
enum SerializedPropertyFlags : uint32_t
{
    kSerializedPropertyFlagLinear = 0x10,
    kSerializedPropertyFlagGamma = 0x20
};

struct SerializedTextureProperty
{
    core::string m_DefaultName;
    ShaderTextureDimension m_TexDim = kShaderTexDimAny;

    static constexpr uint64_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

namespace Tessik
{
struct TextureBinding;
// What a shader's texture property puts in a sheet before anything is bound.
TextureBinding MakeDefaultTextureBinding(const SerializedTextureProperty& property);
}

struct SerializedProperty
{
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    SerializedPropertyType m_Type = kSerializedPropertyColor;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;

    static constexpr uint64_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "SerializedProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static constexpr uint64_t kMinimumStoredSize = 12;
    static const char* GetTypeString() { return "SerializedSubShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A named role ("from") filled by the shader named "to".
struct SerializedShaderDependency
{
    core::string from;
    core::string to;

    static constexpr uint64_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
