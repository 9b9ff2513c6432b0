#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class Texture;

enum ShaderPropertyType
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropTypeCount = 5
};

// Shader property values by name. Properties of one type occupy one index range, the types in the
// order float, vector, matrix, texture, buffer; each property has a name and a descriptor word:
// bits 0-19 locate its value in the value buffer (at most 1 MiB), bits 20-29 hold its element
// count (1 to 1023), bit 30 marks a value given in gamma space (stored linear while the linear
// colour space is active) and bit 31 a vector that belongs to a texture. Value bytes are appended
// in order of addition and never move or change size once added, so an array never grows; only
// Clear removes properties. A texture property holds a Tessik::TextureBinding (the device texture, not
// the texture object) and keeps its "_ST", "_TexelSize" and "_HDR" companion vectors by their
// index among the vectors.
// Reference counted: a holder that writes a sheet others hold a reference to copies it first
// (MakePrivate), so readers on jobs and the render thread never see a change. The count is the
// only atomic field; one writer at a time. A sheet made over flat-copy bytes (InitFromSerialized)
// does not own them and is only read.
class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
public:
    static constexpr uint32_t kValueOffsetMask = 0xFFFFF;
    static constexpr uint32_t kMaxValueBytes = kValueOffsetMask + 1;
    static constexpr int kArraySizeShift = 20;
    static constexpr uint32_t kArraySizeMask = 0x3FF;
    static constexpr int kMaxArraySize = int(kArraySizeMask);
    static constexpr uint32_t kGammaMark = 1u << 30;
    static constexpr uint32_t kCompanionMark = 1u << 31;
    // Setter flags: the value is given in gamma space; add without looking for the name.
    static constexpr int kFlagGammaSpace = 1;
    static constexpr int kFlagForceAdd = 2;
    // Bytes of one element of the type; 0 for a code past the last type.
    static size_t GetElementSize(int type);

    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    // A copy with storage of its own under label; reference count 1.
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    ~ShaderPropertySheet() override;
    virtual bool HasDynamicEntries() const { return false; }

    void CopyFrom(const ShaderPropertySheet& source);
    // With keepMemory the arrays keep their storage for the next use.
    void Clear(bool keepMemory);
    void Reserve(int propertyCount);
    void ReserveValueBytes(size_t bytes);
    // The sheet to write: sheet itself while its holder has the only reference, otherwise a copy
    // under label that replaces the holder's reference; a new empty sheet when there is none.
    static ShaderPropertySheet& MakePrivate(ShaderPropertySheet*& sheet, MemLabelId label);

    int GetRangeBegin(ShaderPropertyType type) const { return m_RangeBegin[type]; }
    int GetRangeEnd(ShaderPropertyType type) const { return m_RangeBegin[type + 1]; }
    int GetVectorsBegin() const { return GetRangeBegin(kShaderPropVector); }
    int GetVectorsEnd() const { return GetRangeEnd(kShaderPropVector); }
    FastPropertyName GetName(int propertyIndex) const { return m_Names[propertyIndex]; }
    uint32_t GetDescriptor(int propertyIndex) const { return m_Descriptors[propertyIndex]; }
    int GetArraySize(int propertyIndex) const { return int((m_Descriptors[propertyIndex] >> kArraySizeShift) & kArraySizeMask); }
    bool IsGammaMarked(int propertyIndex) const { return (m_Descriptors[propertyIndex] & kGammaMark) != 0; }
    bool IsCompanionMarked(int propertyIndex) const { return (m_Descriptors[propertyIndex] & kCompanionMark) != 0; }
    void SetCompanionMark(int propertyIndex) { m_Descriptors[propertyIndex] |= kCompanionMark; }
    int GetValueOffset(int propertyIndex) const { return int(m_Descriptors[propertyIndex] & kValueOffsetMask); }
    const float* GetValuePtr(int propertyIndex) const
    {
        return reinterpret_cast<const float*>(m_ValueBuffer.data() + (m_Descriptors[propertyIndex] & kValueOffsetMask));
    }
    const Tessik::TextureBinding& GetTextureBinding(int propertyIndex) const
    {
        return *reinterpret_cast<const Tessik::TextureBinding*>(m_ValueBuffer.data() + (m_Descriptors[propertyIndex] & kValueOffsetMask));
    }
    const Tessik::TextureBinding& GetTextureBindingAt(int valueOffset) const
    {
        return *reinterpret_cast<const Tessik::TextureBinding*>(m_ValueBuffer.data() + valueOffset);
    }
    uint32_t GetBufferValue(int propertyIndex) const
    {
        return *reinterpret_cast<const uint32_t*>(m_ValueBuffer.data() + (m_Descriptors[propertyIndex] & kValueOffsetMask));
    }
    // The descriptor words and the value buffer themselves, for writers that decode many
    // properties in a row (the layout is the one the class comment gives).
    const uint32_t* GetDescriptorData() const { return m_Descriptors.data(); }
    const uint8_t* GetValueData() const { return m_ValueBuffer.data(); }
    size_t GetValueBytes() const { return m_ValueBuffer.size(); }
    int GetPropertyCount() const { return int(m_Names.size()); }
    // Names the sheet's layout (which name sits at which index and where its value sits): a sheet
    // gets a fresh stamp whenever a property is added, the sheet is read from a flat copy or
    // pending additions are merged, and a copy shares its source's; unique among all sheets,
    // except that every empty sheet (new or cleared) carries one stamp of its own. Indices and
    // value offsets found for one stamp stay right for every sheet that carries it.
    uint64_t GetLayoutStamp() const { return m_LayoutStamp; }
    // Names the sheet's values as they are: every write of a value (and every copy, clear or flat
    // read) gives the sheet a stamp no sheet carried before, so a reader that finds the stamp it
    // saw last, in the same sheet, finds the values it saw.
    uint64_t GetValueStamp() const { return m_ValueStamp; }

    // Lookups answer the property index (or value offset) of the name within its type, or -1.
    int FindPropertyInRange(FastPropertyName name, ShaderPropertyType type) const;
    int FindFloatValueOffset(FastPropertyName name) const { return FindValueOffset(name, kShaderPropFloat); }
    int FindVectorValueOffset(FastPropertyName name) const { return FindValueOffset(name, kShaderPropVector); }
    int FindMatrixValueOffset(FastPropertyName name) const { return FindValueOffset(name, kShaderPropMatrix); }
    int FindBufferValueOffset(FastPropertyName name) const { return FindValueOffset(name, kShaderPropBuffer); }
    int FindTextureValueOffset(FastPropertyName name) const { return FindValueOffset(name, kShaderPropTexture); }
    // Null when the sheet has no texture property of that name.
    const Tessik::TextureBinding* FindTextureBinding(FastPropertyName name) const;
    int FindVectorIndex(FastPropertyName name) const { return FindPropertyInRange(name, kShaderPropVector); }
    bool HasProperty(FastPropertyName name) const;

    // Adds a property of count elements at the end of its type's range and answers its index; the
    // new value bytes are the caller's to write. Refused (-1, logged, sheet unchanged) for a count
    // outside 1 to 1023, a type past the last, or values past 1 MiB.
    int AddNewProperty(FastPropertyName name, ShaderPropertyType type, int count);
    // The existing property of the type (count ignored), or a new one; kFlagForceAdd skips the search.
    int GetOrAddProperty(FastPropertyName name, ShaderPropertyType type, int count, int flags);

    // Setters find or add the property and answer its index (-1 when it cannot be added).
    // kFlagGammaSpace marks the property for good; a marked float or vector x, y, z is stored
    // linear while the linear colour space is active.
    int SetFloat(FastPropertyName name, int flags, float value)
    {
        // Most sets store into a float the sheet holds that is no colour: stored as it is, without
        // a call.
        if (flags == 0)
        {
            const int index = FindPropertyInRange(name, kShaderPropFloat);
            // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
            if (index >= 0 && !IsGammaMarked(index)) [[likely]]
            {
                memcpy(WritableValues() + GetValueOffset(index), &value, sizeof(value));
                return index;
            }
        }
        return SetFloatSlow(name, flags, value);
    }
    int SetVector(FastPropertyName name, const Vector4f& value, int flags);
    // component 0 to 3; the vector starts from its stored value, or from defaultValue when new.
    int SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, int flags, float value);
    int SetMatrix(FastPropertyName name, const Matrix4x4f& value, int flags);
    int SetBuffer(FastPropertyName name, uint32_t handle, int flags);
    // count elements from source (zeros for a null source) into the property, capped at 1023 and
    // at the element count it was first given, each cap with its warning; -1 for a count below 1.
    int SetArray(FastPropertyName name, ShaderPropertyType type, const void* source, int count);
    // SetFloat and SetVector (flags 0) for writers that set the same properties again and again:
    // hint is the index an earlier call answered (or -1); while the property still sits there the
    // search is skipped.
    int SetFloatHinted(FastPropertyName name, float value, int hint);
    int SetVectorHinted(FastPropertyName name, const Vector4f& value, int hint);

    // The stored float or vector of a property index, converted back to gamma space when marked.
    float GetFloat(int propertyIndex) const;
    Vector4f GetVector(int propertyIndex) const;
    // Null when the sheet has no such vector; the stored bytes.
    const Vector4f* FindVector(FastPropertyName name) const;
    // False (out untouched) when the sheet has no such float; the stored value.
    bool GetFloat(FastPropertyName name, float& out) const;

    // Updates both hashes and answers the value hash; 0 and 0 for a sheet without properties.
    uint32_t ComputeHash();
    uint32_t GetValueHash() const { return m_ValueHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // The flat copy for the render thread: range table, name ids, descriptors, value bytes, value
    // hash and layout hash, little-endian without gaps.
    size_t GetSerializedSize() const;
    void SerializeTo(void* buffer) const;
    // Reads a flat copy in place (4-byte aligned, kept alive by the caller while the sheet reads
    // it). A malformed copy gives an empty sheet, an error and false.
    bool InitFromSerialized(const void* buffer, size_t size);

    // Sets the vector of the same name to the source's stored bytes with its gamma and companion marks.
    int CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex);

    // ---- Texture bindings ----
    // Setters that take a name record add the property (with its three companions) when missing.
    // The GPU mode binds the texture's stored ID and device size, the data mode the ID the texture
    // answers and the size of its data.
    enum TextureBindMode { kTextureBindGPU = 0, kTextureBindData = 1 };
    // The binding's value offset; added with AddTexture when missing (-1 when the sheet is full).
    int GetOrAddTexture(const TexturePropertyName& name);
    // Adds the property with a new binding (required dimension, binding value and default texture
    // name from the shader's declaration when given) and its three companions.
    int AddTexture(const TexturePropertyName& name, const ShaderTextureDeclaration* declaration);
    void SetTexture(const TexturePropertyName& name, const Texture* texture);
    void SetTextureDataMode(const TexturePropertyName& name, const Texture* texture, uint32_t idOverride);
    void SetTextureWithScaleOffset(const TexturePropertyName& name, const Texture* texture, const Vector2f& scale, const Vector2f& offset);
    void SetTextureWithScaleOffsetDataMode(const TexturePropertyName& name, const Texture* texture, const Vector2f& scale,
                                           const Vector2f& offset);
    void SetTextureScaleOffset(const TexturePropertyName& name, const Vector2f& scale, const Vector2f& offset);
    // component 0 to 3 of "_ST" (from (1, 1, 0, 0) when it does not exist); another index writes
    // nothing and logs an error.
    void SetTextureScaleOffsetComponent(const TexturePropertyName& name, int component, float value);
    // A raw device ID bound as a 2D texture of that size; ID 0 binds nothing.
    void SetTextureIDWithSize(const TexturePropertyName& name, uint32_t textureID, int width, int height, float texelWidth, float texelHeight);
    void SetTextureFromDescription(const TexturePropertyName& name, const TextureBindingDescription* description);
    // Binds without a texture object and creates no companion.
    void SetTextureWithID(FastPropertyName name, uint32_t textureID, int dimension, uint32_t extraValue);
    // The whole binding, companion indices included.
    void SetTextureRecord(FastPropertyName name, const Tessik::TextureBinding& binding);
    // The source's binding of that name with its companion values; the companions are found again
    // by name on their next store.
    void CopyTextureFrom(const ShaderPropertySheet& source, const TexturePropertyName& name);
    // Every binding of that device texture binds nothing afterwards.
    void ClearTextureReferences(uint32_t textureID);
    // The core of the texture setters at a binding's value offset.
    void SetTextureAt(int valueOffset, const TexturePropertyName& name, const Texture* texture, TextureBindMode mode, uint32_t idOverride);
    void SetTextureST(int valueOffset, const TexturePropertyName& name, const Vector4f& value);
    void SetTextureTexelSize(int valueOffset, const TexturePropertyName& name, const Vector4f& value);
    void SetTextureHDRDecode(int valueOffset, const TexturePropertyName& name, const Vector4f& value);
    // Scale near (1, 1) and offset near (0, 0) are stored exact.
    void SetTextureScaleOffsetAt(int valueOffset, const TexturePropertyName& name, float scaleX, float scaleY, float offsetX, float offsetY);
    // A binding's companion vector by its index among the vectors; null for -1.
    const Vector4f* GetTextureCompanion(int32_t companionIndex) const;

    // The sRGB curves of gamma-marked values.
    static float GammaToLinear(float value);
    static float LinearToGamma(float value);

protected:
    int FindValueOffset(FastPropertyName name, ShaderPropertyType type) const;
    // True for values past the 1 MiB the 20-bit offsets reach (logged).
    static bool ExceedsValueLimit(size_t end);
    // Converts x, y and z (count 3) or one float when the property is marked and the colour space linear.
    static void StoreConverted(float* to, const float* from, int count, bool marked);
    void NewLayout();
    void OwnBorrowedStorage();
    // The value bytes to write: the sheet takes a new value stamp.
    unsigned char* WritableValues()
    {
        m_ValueStamp = NewValueStamp();
        return m_ValueBuffer.data();
    }
    // A thread's stamps come from a block it takes from the shared counter, so a value write
    // pays neither a call nor an atomic.
    struct ValueStampBlock
    {
        uint64_t next;
        uint64_t end;
    };
    static constinit thread_local ValueStampBlock t_ValueStamps;
    static uint64_t NewValueStamp()
    {
        ValueStampBlock& block = t_ValueStamps;
        // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
        if (block.next == block.end) [[unlikely]]
            return NewValueStampBlock();
        return block.next++;
    }
    // Takes the thread's next block and answers its first stamp.
    static uint64_t NewValueStampBlock();

    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<unsigned char, 16> m_ValueBuffer;
    int m_RangeBegin[kShaderPropTypeCount + 1];

private:
    // SetFloat past its common case: adding the property, flags, a gamma-marked value.
    int SetFloatSlow(FastPropertyName name, int flags, float value);
    void DropBorrowedStorage();
    Tessik::TextureBinding& BindingAt(int valueOffset) { return *reinterpret_cast<Tessik::TextureBinding*>(WritableValues() + valueOffset); }
    // Finds or adds the companion vector (building its name from suffix when companionName is -1),
    // marks it and answers its index among the vectors.
    int GetOrAddTextureCompanion(FastPropertyName textureName, FastPropertyName companionName, const char* suffix);
    enum TextureCompanion { kCompanionST, kCompanionTexelSize, kCompanionHDR };
    void StoreTextureCompanion(int valueOffset, const TexturePropertyName& name, TextureCompanion which, const Vector4f& value);
    void BindNothingAt(int valueOffset, const TexturePropertyName& name);
    void BindWithScaleOffset(const TexturePropertyName& name, const Texture* texture, TextureBindMode mode, const Vector2f& scale,
                             const Vector2f& offset);

    uint32_t m_ValueHash;
    uint32_t m_LayoutHash;
    uint64_t m_LayoutStamp;
    uint64_t m_ValueStamp;
};

inline int ShaderPropertySheet::FindPropertyInRange(FastPropertyName name, ShaderPropertyType type) const
{
    // Every parameter of every draw searches here: four names a step, then the rest.
    const FastPropertyName* names = m_Names.data();
    const int end = m_RangeBegin[type + 1];
    int i = m_RangeBegin[type];
    for (; i + 4 <= end; i += 4)
    {
        if (names[i] == name)
            return i;
        if (names[i + 1] == name)
            return i + 1;
        if (names[i + 2] == name)
            return i + 2;
        if (names[i + 3] == name)
            return i + 3;
    }
    for (; i < end; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

// The sheet of the global ShaderContext (textures and values every material may read); the context
// lives from graphics start-up to graphics shutdown, and is made on first use where graphics have
// not started (tools and tests that draw without the engine). Main thread.
ShaderPropertySheet& GetGlobalShaderProperties();
