/*
 * Turns shader names into shaders. A lookup asks the name registry with the name as given and, on
 * a miss, once more with the current name of a legacy name. While a runtime model is being made,
 * names go through FindUsePassShader instead, which searches the shader's own dependency list, or
 * asks the registry and records the answer in that list. That path also makes the found shader's
 * model first, so one build can set off others along a chain of fallbacks; a shader already in the
 * middle of its build counts as not found, which ends a cycle.
 */
#include "Runtime/Shaders/ScriptMapper.h"
#include <cstring>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Shader.h"

RTTI ScriptMapper::s_TypeRecord;

namespace
{
// One renaming row. Both members point at string literals, so a translated name stays valid for
// the life of the program and nobody frees it.
struct LegacyShaderName
{
    const char* oldName;
    const char* currentName;
};

// Searched in row order; the leading blanks of some old names are part of them.
const LegacyShaderName kLegacyShaderNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// The result may be null when the reference leads to no shader; PrepareForUse accepts that and
// passes the null on.
Shader* ResolveMappedShader(const PPtr<Shader>& reference)
{
    return dynamic_pptr_cast<Shader>(Object::IDToPointer(reference.GetInstanceID()));
}

// The runtime model of a shader that must still make it; a shader making it right now is one that
// named, through its fallback, use passes or dependencies, a shader naming it back.
Shader* PrepareForUse(Shader* shader)
{
    // If A falls back to B and B names A, building A prepares B, and B's own lookup of A ends here
    // with null instead of starting A's build again without end.
    if (shader == nullptr || shader->IsBuildingRuntimeModel())
        return nullptr;
    // CreateFromParsedForm clears the parse flag, so a shader prepared here is not built a second
    // time by its own after-load step, which returns early once a model is there and no parse is
    // due.
    if (shader->NeedsParse())
    {
        shader->CreateFromParsedForm();
        // Has to follow the build: it finishes the new model and refreshes the shadow caster pass
        // and texture names taken from it.
        shader->UpdateDerivedState();
    }
    return shader;
}
}

const char* TranslateLegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The comparison is exact: "Diffuse" stops at the first row, while "diffuse" runs through the
    // table and finds nothing. The translation is a single step, so "RenderFX/Skybox" gives
    // "Skybox/6 Sided" and that result is not looked up again.
    for (const LegacyShaderName& row : kLegacyShaderNames)
        if (strcmp(row.oldName, name) == 0)
            return row.currentName;
    return nullptr;
}

// ---- ScriptMapper ----

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_PreloadShaders(false)
{
}

ScriptMapper::~ScriptMapper() = default;

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A reference scan of a manager that does not preload its shaders leaves them out.
    const bool shadersTakePart = (transfer.GetFlags() & kTransferReferenceScan) == 0 || m_PreloadShaders;
    // The test sees the preload flag as it was before this transfer, because the flag itself comes
    // after the map. Changing the order of the two fields would change both this and the stored
    // layout.
    if (shadersTakePart)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    // Pads after the bool, so that whatever follows in the stream starts on an aligned position.
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)

ScriptMapper* ScriptMapper::Instance()
{
    return dynamic_pptr_cast<ScriptMapper>(GetManagerFromTable(kScriptMapperSlot));
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    // The name as given wins over its translation: a registered shader really called "Diffuse" is
    // returned before "Legacy Shaders/Diffuse" is tried. A null name is harmless here, since Find
    // and the translation both answer it with null.
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    if (const char* current = TranslateLegacyShaderName(name))
        return m_Shaders.Find(current);
    return nullptr;
}

Shader* ScriptMapper::LookupShader(const char* name)
{
    // The manager may be absent from its slot; callers then see the same null as for an unknown
    // name.
    const ScriptMapper* mapper = Instance();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Shader* FindUsePassShader(const char* name, dynamic_array<PPtr<Shader> >& dependencies, bool baked)
{
    if (name == nullptr)
        return nullptr;
    if (baked)
    {
        // Translated once, ahead of the loop; null means that the name is not a legacy one and
        // only the name itself can match.
        const char* current = TranslateLegacyShaderName(name);
        for (const PPtr<Shader>& reference : dependencies)
        {
            // Entries ahead of the match are prepared as well, so searching for one name can build
            // the models of other dependencies listed before it.
            Shader* shader = PrepareForUse(ResolveMappedShader(reference));
            if (shader == nullptr)
                continue;
            const core::string& shaderName = shader->GetShaderName();
            // Both names are tested on one entry before the next is looked at, so list order
            // decides: an entry with the current name beats a later one with the old name.
            // FindShader differs, as it searches the whole registry for the old name first.
            if (shaderName == name || (current != nullptr && shaderName == current))
                return shader;
        }
        // A miss is final for a baked shader; the registry is not asked.
        return nullptr;
    }
    // Here the registry picks the shader before it is prepared, so no other candidate's model is
    // built by the search itself.
    Shader* shader = PrepareForUse(ScriptMapper::LookupShader(name));
    if (shader == nullptr)
        return nullptr;
    // The list is extended only after the shader was found and prepared, and a shader already in
    // it is not added twice. Shader::Transfer stores this list and marks the written shader as
    // baked, so what is recorded here is what a baked lookup will search.
    const PPtr<Shader> reference(shader->GetInstanceID());
    bool listed = false;
    for (const PPtr<Shader>& entry : dependencies)
        listed = listed || entry == reference;
    if (!listed)
        dependencies.push_back(reference);
    return shader;
}

void ScriptMapper::RegisterClass()
{
    RegisterObjectClassOf<ScriptMapper>("ScriptMapper", "", "Core", 94, kClassFlagNone);
}
