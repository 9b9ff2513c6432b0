/*
 * Maps the names and classes of the engine's built-in resources to instance IDs and fetches or
 * unloads the objects behind them. InitializeResources turns the fixed rows into entries with type
 * records and IDs, then sorts them; Find does a binary search over that order, and the lookup and
 * single-unload methods go through it. Until InitializeResources has run, and again after
 * UnloadAllResources, the entry list is empty and each lookup misses. The single manager is
 * created by the init registry or by the first GetBuiltinResourceManager call, whichever comes
 * first.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
BuiltinResourceManager* s_Manager = nullptr;

void CreateBuiltinResourceManager(void*)
{
    // Reached from both the init registry and GetBuiltinResourceManager, so a second call must
    // leave the existing manager and its entries alone.
    if (s_Manager == nullptr)
        s_Manager = ZELKO_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager(void*)
{
    ZELKO_DELETE(s_Manager, kMemResource);
    // Lets a later GetBuiltinResourceManager see that there is no manager and create a new one,
    // which starts with an empty entry list.
    s_Manager = nullptr;
}

// Defined before the registration that uses it, because statics in one source file are constructed
// in the order they are written.
InitCleanupRegistry::Node s_ManagerNode;
RegisterInitCleanup s_ManagerRegistration(s_ManagerNode, &CreateBuiltinResourceManager, &DestroyBuiltinResourceManager, 0);

// Class IDs of the classes the file holds.
enum BuiltinClassID
{
    kMaterialID = 21,
    kTexture2DID = 28,
    kMeshID = 43,
    kShaderID = 48,
    kComputeShaderID = 72,
    kMonoBehaviourID = 114,
    kMonoScriptID = 115,
    kFontID = 128,
    kSpriteID = 213
};

struct BuiltinResourceRow
{
    int64_t localFileID;
    const char* name;
    int32_t classID;
};

// Rows may stand in any order, since InitializeResources sorts the entries made from them. A name
// alone is not a key: "Arial.ttf" is listed as a material, a font and a texture, so each pair of
// name and class must be unique.
const BuiltinResourceRow kBuiltinResources[] = {
    {17, "Internal-ErrorShader.shader", kShaderID},
    {68, "Internal-Clear.shader", kShaderID},
    {69, "Internal-Colored.shader", kShaderID},
    {10001, "Soft.psd", kTexture2DID},
    {10100, "Arial.ttf", kMaterialID},
    {10101, "Font.shader", kShaderID},
    {10102, "Arial.ttf", kFontID},
    {10103, "Arial.ttf", kTexture2DID},
    // The legacy GUI text's material when a text's font gives none.
    {10104, "Font.mat", kMaterialID},
    {10202, "Cube.fbx", kMeshID},
    {10206, "New-Cylinder.fbx", kMeshID},
    {10207, "New-Sphere.fbx", kMeshID},
    {10208, "New-Capsule.fbx", kMeshID},
    {10209, "New-Plane.fbx", kMeshID},
    {10210, "Quad.fbx", kMeshID},
    {10211, "icosphere.fbx", kMeshID},
    {10212, "icosahedron.fbx", kMeshID},
    {10213, "pyramid.fbx", kMeshID},
    {10200, "Sphere.fbx", kMeshID},
    {10203, "Cylinder.fbx", kMeshID},
    {10204, "Plane.fbx", kMeshID},
    {10205, "Capsule.fbx", kMeshID},
    {10401, "EscToExit_back.png", kTexture2DID},
    {10402, "EscToExit_text.png", kTexture2DID},
    {10411, "WarningSign.psd", kTexture2DID},
    {10403, "ZelkoSplash-cube.png", kTexture2DID},
    {10404, "ZelkoSplash-cube.png", kSpriteID},
    {11000, "GameSkin/GameSkin.guiskin", kMonoBehaviourID},
    {11001, "GameSkin/box.png", kTexture2DID},
    {11002, "GameSkin/button active.png", kTexture2DID},
    {11003, "GameSkin/button hover.png", kTexture2DID},
    {11004, "GameSkin/button on hover.png", kTexture2DID},
    {11005, "GameSkin/button on.png", kTexture2DID},
    {11006, "GameSkin/button.png", kTexture2DID},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2DID},
    {11008, "GameSkin/horizontal scrollbar.png", kTexture2DID},
    {11009, "GameSkin/horizontalslider.png", kTexture2DID},
    {11010, "GameSkin/slider thumb active.png", kTexture2DID},
    {11011, "GameSkin/slider thumb.png", kTexture2DID},
    {11012, "GameSkin/slidert humb hover.png", kTexture2DID},
    {11013, "GameSkin/toggle active.png", kTexture2DID},
    {11014, "GameSkin/toggle hover.png", kTexture2DID},
    {11015, "GameSkin/toggle on hover.png", kTexture2DID},
    {11016, "GameSkin/toggle on.png", kTexture2DID},
    {11017, "GameSkin/toggle on active.png", kTexture2DID},
    {11018, "GameSkin/toggle.png", kTexture2DID},
    {11019, "GameSkin/vertical scrollbar thumb.png", kTexture2DID},
    {11020, "GameSkin/vertical scrollbar.png", kTexture2DID},
    {11021, "GameSkin/verticalslider.png", kTexture2DID},
    {11022, "GameSkin/window on.png", kTexture2DID},
    {11023, "GameSkin/window.png", kTexture2DID},
    {11024, "GameSkin/textfield.png", kTexture2DID},
    {11025, "GameSkin/textfield on.png", kTexture2DID},
    {11026, "GameSkin/textfield hover.png", kTexture2DID},
    {11994, "TemplateAsset", kMonoScriptID},
    {11996, "VisualTreeAsset", kMonoScriptID},
    {11997, "StyleSheet", kMonoScriptID},
    {12001, "GUISkin", kMonoScriptID},
    {15000, "VR/ZelkoSplash-HolographicTrackingLoss.png", kTexture2DID},
    {13312, "Tile", kMonoScriptID},
    {13313, "TileBase", kMonoScriptID},
    {17000, "internalskinning.compute", kComputeShaderID},
};

// A class whose code is not part of this build still gets its placeholder record, so the table
// keeps every entry.
const RTTI* BuiltinClass(int32_t classID)
{
    const RTTI* type = FindTypeByPersistentTypeID(classID);
    return type != nullptr ? type : GetOrCreateUnregisteredType(classID);
}

// Entry order: by name, byte-wise; then by class ID, no class first.
bool EntryLess(const char* aName, const RTTI* aType, const char* bName, const RTTI* bType)
{
    // For "Arial.ttf" the names tie and the class IDs decide: material 21, then texture 28, then
    // font 128.
    const int c = strcmp(aName, bName);
    if (c != 0)
        return c < 0;
    // Two null types compare as equal, neither less than the other, which sorting and binary
    // search both need.
    if (aType == nullptr || bType == nullptr)
        return aType == nullptr && bType != nullptr;
    // Uses the class ID rather than the record's address, so the order is the same in every run.
    return aType->persistentTypeID < bType->persistentTypeID;
}
}

BuiltinResourceManager::BuiltinResourceManager()
    : m_Entries(kMemResource), m_ResourcePath(kMemString), m_AllowSoftPsd(false)
{
}

void BuiltinResourceManager::InitializeResources()
{
    // Set before the loop, because the path is part of what each instance ID is looked up with.
    m_ResourcePath = "Library/zelko default resources";
    m_AllowSoftPsd = true;
    // Allows the method to run again without doubling the entries.
    m_Entries.clear();
    for (const BuiltinResourceRow& row : kBuiltinResources)
    {
        BuiltinResourceEntry entry;
        entry.name = row.name;
        entry.type = BuiltinClass(row.classID);
        entry.localFileID = row.localFileID;
        // Without a persistent manager the entry gets ID 0, and nothing fills it in later.
        // InitializeResources has to run again once the persistent manager exists.
        entry.instanceID = IsPersistentManagerCreated() ? GetPersistentManager().GetInstanceIDForPathAndLocalID(m_ResourcePath, row.localFileID) : 0;
        m_Entries.push_back(entry);
    }
    // Find searches with this same comparison; if the two ever differed, the binary search would
    // miss entries that are present.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) {
        return EntryLess(a.name, a.type, b.name, b.type);
    });
}

const BuiltinResourceEntry* BuiltinResourceManager::Find(const RTTI* type, const char* name) const
{
    // The 0 is a dummy value that the comparison ignores; the real key is the captured name and
    // type.
    const BuiltinResourceEntry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), 0, [&](const BuiltinResourceEntry& entry, int) {
        return EntryLess(entry.name, entry.type, name, type);
    });
    // The search yields the first entry not less than the key, which may be a different one:
    // "Cone.fbx" as a mesh lands on "Cube.fbx". Only when the key is not less than the entry
    // either are the two equal.
    if (found == m_Entries.end() || EntryLess(name, type, found->name, found->type))
        return nullptr;
    return found;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const RTTI* type, const core::string& name) const
{
    const BuiltinResourceEntry* entry = Find(type, name.c_str());
    // 0 means no such entry, but an entry made without a persistent manager gives 0 as well.
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const RTTI* type, const core::string& name)
{
    // Until InitializeResources has set the flag, this one name returns null without logging an
    // error, unlike other failed requests.
    if (strcmp(name.c_str(), "Soft.psd") == 0 && !m_AllowSoftPsd)
        return nullptr;
    Object* object = Object::IDToPointer(GetResourceInstanceID(type, name));
    // Find already needs the exact class, so asking with a base class finds nothing. This test
    // also rejects a loaded object of an unexpected class, and a null type ends in the error
    // below.
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(*type))
        return object;
    ErrorString(Format("The resource %s could not be loaded from the resource file!", name.c_str()).c_str());
    return nullptr;
}

void BuiltinResourceManager::UnloadResource(const RTTI* type, const core::string& name)
{
    // The entry itself stays in the list, so the resource can be requested again afterwards.
    const BuiltinResourceEntry* entry = Find(type, name.c_str());
    if (entry == nullptr)
        return;
    if (Object* object = Object::FindObjectInMemory(entry->instanceID))
        DeleteObjectKeepPersistent(object);
}

void BuiltinResourceManager::UnloadAllResources()
{
    // The entries supply the IDs, so they are cleared only after the loop. Later lookups fail
    // until InitializeResources rebuilds the list.
    for (const BuiltinResourceEntry& entry : m_Entries)
        if (Object* object = Object::FindObjectInMemory(entry.instanceID))
            DeleteObject(object);
    m_Entries.clear();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Creates the manager on demand, so a caller that runs before the init registry still gets a
    // valid reference.
    CreateBuiltinResourceManager(nullptr);
    return *s_Manager;
}
