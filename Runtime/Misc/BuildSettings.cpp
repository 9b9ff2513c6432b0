/*
 * Stores the build's settings, converts them to and from their serialized form and answers scene
 * lookups by index, name or path. Transfer serves reading and writing with one list of fields;
 * type records, which are pointers in memory, pass through temporary lists of class IDs. After
 * reading, the class hashes are sorted again, and OnAfterLoad derives the level names from the
 * scene list. The scene lookups work on that same list, ignore the case of A to Z and return the
 * first match in build order.
 */
#include "Runtime/Misc/BuildSettings.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeIdentifierTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI BuildSettings::s_TypeRecord;

namespace
{
// Pairs in stored order, transferred as a "map"; the stored form of the two hash lists.
template<class Key, class Value>
struct StoredPairList : dynamic_array<std::pair<Key, Value> >
{
    typedef Key key_type;
    typedef Value mapped_type;
    // Temporary memory is enough because the lists live only for one Transfer call. Unlike a real
    // map, emplace just appends, so duplicate keys and the stored order survive.
    StoredPairList() : dynamic_array<std::pair<Key, Value> >(kMemTempAlloc) {}
    void emplace(Key&& key, Value&& value) { this->push_back(std::pair<Key, Value>(key, value)); }
};

bool HashLess(const Hash128& a, const Hash128& b)
{
    // memcmp compares bytes as unsigned values, so the first differing byte decides.
    return memcmp(a.bytes, b.bytes, sizeof(a.bytes)) < 0;
}

char LowerAZ(char c)
{
    // Only ASCII letters change, so the result does not depend on the locale and the bytes of
    // multi-byte characters must match exactly.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringCaseAZ(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
        if (LowerAZ(a[i]) != LowerAZ(b[i]))
            return false;
    return true;
}

// The length of path without its extension: the text from the last "." after the last "/".
size_t LengthWithoutExtension(const char* path, size_t length)
{
    // Scans backwards, so the last dot counts: "Main.v2.scene" gives 7, the length of "Main.v2". A
    // slash met first ends the search, so the dot in "a.b/Main" belongs to a folder and the full
    // length is returned.
    for (size_t i = length; i > 0; --i)
    {
        if (path[i - 1] == '/')
            break;
        if (path[i - 1] == '.')
            return i - 1;
    }
    return length;
}
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), runtimeClassHashes(label), scriptHashes(label), m_GraphicsAPIs(kMemDynamicArray)
{
    enableDynamicBatching = hasShadows = hasSoftShadows = hasLocalLightShadows = isDebugBuild = true;
    isWsaHolographicRemotingEnabled = false;
    usesOnMouseEvents = true;
    hasClusterRendering = false;
    m_Version = "1.6.0";
    m_Incompatible = false;
}

const char* BuildSettings::GetLoadFailure() const
{
    return m_Incompatible ? "Incompatible build settings." : nullptr;
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the stored order, shared by reader and writer. Moving,
    // adding or removing a field changes the format of the data.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Align();
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Align();
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Align();
    transfer.Transfer(buildTags, "buildTags");
    transfer.Align();
    transfer.Transfer(buildGUID, "buildGUID");
    // The eight flags are stored back to back, with a single Align after the last one.
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(isWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Must come after m_Version has been transferred, since it judges the value just read. The
        // else branch resets the mark, so reading good data into the same object makes it usable
        // again.
        if (EngineVersion(m_Version.c_str()) < EngineVersion("5.0.0a1"))
        {
            // The player refuses these settings when it loads them and shuts down; the rest is
            // still read so that the file's reader stays in step.
            ErrorString("Incompatible build settings.");
            m_Incompatible = true;
        }
        else
            m_Incompatible = false;
    }

    // Class records are stored by class ID: -1 for none.
    StoredPairList<int32_t, Hash128> classHashes;
    StoredPairList<Hash128, Hash128> storedScriptHashes;
    if constexpr (TransferFunction::kIsWriting)
    {
        // A record's address means nothing in another process, so the persistent class ID is
        // written in its place.
        for (const ClassHash& entry : runtimeClassHashes)
            classHashes.emplace(entry.first != nullptr ? int32_t(entry.first->persistentTypeID) : -1, Hash128(entry.second));
        for (const auto& entry : scriptHashes)
            storedScriptHashes.emplace(Hash128(entry.first), Hash128(entry.second));
    }
    // Called for every kind of transfer, so one that neither reads nor writes still meets both
    // fields, with empty lists.
    transfer.Transfer(classHashes, "runtimeClassHashes");
    transfer.Transfer(storedScriptHashes, "scriptHashes");
    if constexpr (TransferFunction::kIsReading)
    {
        // Cleared first so that a repeated read replaces the old entries instead of adding to
        // them.
        runtimeClassHashes.clear();
        for (const auto& entry : classHashes)
        {
            const RTTI* type = nullptr;
            if (entry.first != -1)
            {
                // An ID with no registered class gets a placeholder record, so its hash is kept
                // and the ID can be written back.
                type = FindTypeByPersistentTypeID(entry.first);
                if (type == nullptr)
                    type = GetOrCreateUnregisteredType(entry.first);
            }
            runtimeClassHashes.push_back(ClassHash(type, entry.second));
        }
        // The in-memory order depends on record addresses, which can differ between runs, so the
        // stored order cannot be relied on. The script hashes keep their stored order.
        SortClassHashes();
        scriptHashes.clear();
        for (const auto& entry : storedScriptHashes)
            scriptHashes.push_back(entry);
    }
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(BuildSettings)

void BuildSettings::SortClassHashes()
{
    // A null record has address 0 and sorts first. Comparing the addresses as integers gives a
    // defined order for records that are unrelated objects.
    std::stable_sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), [](const ClassHash& a, const ClassHash& b) {
        if (a.first != b.first)
            return uintptr_t(a.first) < uintptr_t(b.first);
        return HashLess(a.second, b.second);
    });
}

void BuildSettings::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Rebuilt from nothing on each load; three scenes give "level0", "level1" and "level2".
    m_LevelNames.clear();
    for (size_t i = 0; i < scenes.size(); ++i)
        m_LevelNames.push_back(Format("level%d", int(i)));
}

core::string BuildSettings::GetSceneNameByIndex(int index) const
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge number.
    if (index < 0 || size_t(index) >= scenes.size())
        return core::string();
    return scenes[size_t(index)];
}

core::string BuildSettings::GetSceneRelativeName(const core::string& path)
{
    const char* chars = path.c_str();
    size_t start = 0;
    // The folder must be exactly "Assets", in any case: "Assets/Scenes/Main.scene" has start 7 and
    // end 18, giving "Scenes/Main", while "AssetsOld/Main.scene" keeps its folder and gives
    // "AssetsOld/Main".
    if (path.size() >= 6 && EqualIgnoringCaseAZ(chars, 6, "Assets", 6) && (path.size() == 6 || chars[6] == '/'))
    {
        const char* slash = strchr(chars, '/');
        // Without a slash the path is just "Assets", so start equals the length and the result is
        // empty.
        start = slash != nullptr ? size_t(slash - chars) + 1 : path.size();
    }
    const size_t end = LengthWithoutExtension(chars, path.size());
    return end > start ? core::string(chars + start, end - start) : core::string();
}

int BuildSettings::GetSceneIndexByName(const core::string& name) const
{
    // A name without a slash is compared only with the last part of each path, without its
    // extension. "Main" finds "Assets/Scenes/Main.scene", but "Main.scene" does not, because the
    // extension is cut from the scene's path and not from the name.
    if (strchr(name.c_str(), '/') == nullptr)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            const char* path = scenes[i].c_str();
            const char* slash = strrchr(path, '/');
            const char* last = slash != nullptr ? slash + 1 : path;
            const size_t lastLength = scenes[i].size() - size_t(last - path);
            if (EqualIgnoringCaseAZ(last, LengthWithoutExtension(last, lastLength), name.c_str(), name.size()))
                return int(i);
        }
        return -1;
    }
    // Full paths are tried over the whole list before relative ones, so an exact path wins even
    // when an earlier scene's relative name also matches.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (EqualIgnoringCaseAZ(scenes[i].c_str(), scenes[i].size(), name.c_str(), name.size()))
            return int(i);
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const core::string relative = GetSceneRelativeName(scenes[i]);
        if (EqualIgnoringCaseAZ(relative.c_str(), relative.size(), name.c_str(), name.size()))
            return int(i);
    }
    return -1;
}

BuildSettings* FindBuildSettings()
{
    // Null when the slot holds no manager or an object of another class.
    return dynamic_pptr_cast<BuildSettings>(GetManagerFromTable(kBuildSettingsSlot));
}

BuildSettings& GetBuildSettings()
{
    // Dereferences without a check, so the settings must already be in the manager table; callers
    // that may run earlier use FindBuildSettings and test for null.
    return *FindBuildSettings();
}

void BuildSettings::RegisterClass()
{
    RegisterObjectClassOf<BuildSettings>("BuildSettings", "", "Core", 141, kClassFlagNone);
}
