#pragma once
#include "Runtime/Shaders/ShaderPropertySheet.h"

// The short-lived property sheet a drawing job or render-loop function keeps on its stack to
// collect per-draw values: a new vector's value bytes are appended at once, but its name and
// descriptor wait in the list of dynamic entries, so that the draw pays one merge (Flush) instead
// of one array shift per addition. Dynamic entries are vectors, floats or matrices; lookups by
// name do not see them until Flush, and HasDynamicEntries tells the device layer that some wait.
// Made with reference count 1 and the temporary label for both the sheet's arrays and the entry
// list; destroyed (storage freed, also when the job leaves early) when its scope ends, never
// released to zero by a holder. Belongs to one job; never shared across threads.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemLabelId label = kMemTempAlloc);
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
