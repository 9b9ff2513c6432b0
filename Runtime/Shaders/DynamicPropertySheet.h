#pragma once
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A property sheet that a render loop fills per draw: a new vector's value bytes are appended at
// once, but its name and descriptor wait in a pending list, so that the draw pays one merge
// (Flush) instead of one array shift per addition. Pending additions are vectors, floats or
// matrices; lookups by name do not see them until Flush. Belongs to one render-loop job at a time.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemLabelId label = kMemShader);
    ~DynamicPropertySheet() override;
    bool HasDynamicEntries() const override { return !m_Pending.empty(); }

    // The pending addition of that name and type, or -1.
    int FindPending(FastPropertyName name, ShaderPropertyType type) const;
    // The value offset of the name's element: the typed range first (kFlagGammaSpace marks it),
    // then the pending list, else a new pending addition of one element. propertyIndex is the
    // property's index, -1 while pending. -1 (logged) when the value bytes are full.
    int AddDynamicProperty(FastPropertyName name, ShaderPropertyType type, size_t elementBytes, int flags, int& propertyIndex);
    // Writes the vector through the add path, converting x, y and z as ShaderPropertySheet::SetVector does.
    void SetVector(FastPropertyName name, const Vector4f& value, int flags);
    // Merges the pending additions after each type's existing properties, in pending order.
    void Flush();
    int GetPendingCount() const { return int(m_Pending.size()); }

private:
    struct PendingAddition
    {
        int32_t type;
        int32_t name;
        uint32_t descriptor;
    };
    dynamic_array<PendingAddition> m_Pending;
};
