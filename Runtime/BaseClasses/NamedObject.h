#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/CoreString.h"

// Base of every asset that carries its own name ("m_Name"). The name follows the object's
// threading rules: main thread, or the loading thread before the object is integrated.
class NamedObject : public EditorExtension
{
    ZELKO_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Name(label) {}

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    core::string& GetNameForTransfer() { return m_Name; }

protected:
    core::string m_Name;
};
