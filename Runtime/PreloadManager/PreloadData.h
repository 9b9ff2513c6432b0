#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The asset at local ID 1 of a shared-assets file: the objects the loader reads before anything
// else, in load order. Follows the object's threading rules: the loading thread reads it before
// it is integrated, the main thread afterwards.
class PreloadData : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode), m_Assets(kMemDynamicArray), m_Dependencies(label), m_ExplicitDataLayout(false) {}

    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;

    // Resized to the number of assets; their instance IDs in order.
    void GetAssetInstanceIDs(dynamic_array<int32_t>& out) const;

    dynamic_array<PPtr<Object> >& GetAssets() { return m_Assets; }
    dynamic_array<ConstantString>& GetDependencies() { return m_Dependencies; }
    bool GetExplicitDataLayout() const { return m_ExplicitDataLayout; }
    void SetExplicitDataLayout(bool value) { m_ExplicitDataLayout = value; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    dynamic_array<PPtr<Object> > m_Assets;
    dynamic_array<ConstantString> m_Dependencies;
    bool m_ExplicitDataLayout;
};
