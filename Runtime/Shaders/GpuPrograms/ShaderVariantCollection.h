#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/CoreString.h"

class Shader;

// One variant a collection lists: keyword names separated by single spaces, as stored, and the
// pass type whose passes are drawn with them. Plain data.
struct ShaderVariantRecord
{
    core::string keywords;
    int32_t passType = 0;
    static const char* GetTypeString() { return "ShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A shader of a collection with its variants in listed order. Plain data.
struct ShaderVariantCollectionEntry
{
    PPtr<Shader> shader;
    dynamic_array<ShaderVariantRecord> variants;
    static const char* GetTypeString() { return "ShaderVariantCollectionEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An asset listing shaders with the keyword sets and pass types a game will draw with, so that
// every program they need is created before the first frame uses it. Each shader appears once;
// the list's order is the order of warming up. Warming up is done at most once per run (the
// flag is not stored). Main thread, through the current device.
class ShaderVariantCollection : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Appends a variant under the shader's entry (made at the end when the shader has none).
    void AddVariant(PPtr<Shader> shader, const char* keywords, int32_t passType);
    const dynamic_array<ShaderVariantCollectionEntry>& GetShaders() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Binds every listed variant's matching normal passes and draws one invisible triangle with
    // each, so that the device creates their programs now. Only the first call does anything.
    void WarmUp();

private:
    dynamic_array<ShaderVariantCollectionEntry> m_Shaders;
    bool m_WarmedUp = false;
};
