#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// Raw text or bytes loaded from the game's data; the counted bytes may hold zeros. The base of
// scripts. Main thread, or the loading thread before the object is integrated.
class TextAsset : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(kMemString) {}

    void SetScript(const core::string& text) { m_Script = text; }
    const core::string& GetScript() const { return m_Script; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    core::string m_Script;
};
