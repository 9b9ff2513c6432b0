#pragma once
// The global manager that finds shaders by name (slot 4 of the manager table): the build's
// shaders under their names, stored with the global managers, with the legacy names of older
// shaders translated to current ones. Materials made by code, the GUI and the runtime model's
// fallbacks, use passes and dependencies ask it. Main thread.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Shaders/NameToObjectMap.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;

class ScriptMapper : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The manager in its slot, or null.
    static ScriptMapper* Instance();
    // The shader of the name in the manager in its slot (null without one), trying the current
    // name of a legacy name when the name itself finds none.
    static Shader* LookupShader(const char* name);
    Shader* FindShader(const char* name) const;

    NameToObjectMap& GetShaders() { return m_Shaders; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

private:
    bool m_PreloadShaders;
    NameToObjectMap m_Shaders;
};

// The current name of a legacy shader name (exact byte comparison), or null.
const char* TranslateLegacyShaderName(const char* name);

// The shader a use pass, fallback or dependency names while a runtime model is made. Baked: the
// first shader of the dependency list whose name (or the legacy name's current name) matches;
// else the name registry's answer, recorded in the list. A shader that still has to make its
// model makes it first; one whose model is being made right now counts as not found.
Shader* FindUsePassShader(const char* name, dynamic_array<PPtr<Shader> >& dependencies, bool baked);
