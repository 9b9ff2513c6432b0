/*
 * Maps tags and layers between names and numbers, keeps the list of sorting layers, and reads and
 * writes all three. Reset rebuilds the built-in state; a read starts from it, adds the stored
 * project tags and layers through the same Register methods, then lets AfterRead locate the
 * default sorting layer. Stored tags carry no IDs: their position in the list decides the ID.
 * Built-in layers are written, but their stored names are ignored on reading.
 */
#include "Runtime/BaseClasses/TagManager.h"
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI TagManager::s_TypeRecord;

namespace
{
// Gives the lookups that return a reference something that outlives the call when there is no name
// to return.
const core::string& SharedEmptyString()
{
    static const core::string empty;
    return empty;
}

struct BuiltinName
{
    int id;
    const char* name;
};

const BuiltinName kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                    {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
const BuiltinName kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
}

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SortingLayers(kMemDynamicArray), m_DefaultSortingLayer(0)
{
    Reset();
}

TagManager::~TagManager()
{
}

void TagManager::Reset()
{
    m_TagNameToID.clear();
    m_TagIDToName.clear();
    m_LayerNameToIndex.clear();
    // RegisterLayer does not replace a name that is already set, so old names must go before the
    // built-in ones are registered.
    for (int i = 0; i < kLayerCount; ++i)
        m_LayerNames[i] = core::string(kMemString);
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayer = 0;
    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.id, core::string(tag.name));
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.id, core::string(layer.name));
}

// The first registration wins in each map separately. If Enemy is registered as 20000 and then as
// 20001, the name still finds 20000 while both IDs give Enemy. Empty names may repeat without a
// message from the name map.
void TagManager::RegisterTag(int tag, const core::string& name)
{
    if (!m_TagNameToID.emplace(name, tag).second && !name.empty())
        DebugStringToFile(Format("Default GameObject Tag: %s already registered", name.c_str()).c_str(), __FILE__, __LINE__, kLog, GetInstanceID());
    if (!m_TagIDToName.emplace(tag, name).second)
        DebugStringToFile(Format("Default GameObject Tag for name: %s already registered", name.c_str()).c_str(), __FILE__, __LINE__, kLog, GetInstanceID());
}

void TagManager::RegisterLayer(int layer, const core::string& name)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        DebugStringToFile("Layer index out of bounds", __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (!m_LayerNameToIndex.emplace(name, layer).second && !name.empty())
        DebugStringToFile(Format("Default GameObject BitMask: %s already registered", name.c_str()).c_str(), __FILE__, __LINE__, kLog, GetInstanceID());
    if (!m_LayerNames[layer].empty())
    {
        DebugStringToFile(Format("Default GameObject BitMask for name: %s already registered", name.c_str()).c_str(), __FILE__, __LINE__, kLog, GetInstanceID());
        return;
    }
    m_LayerNames[layer] = name;
}

int TagManager::FindTagByName(const core::string& name) const
{
    auto it = m_TagNameToID.find(name);
    return it != m_TagNameToID.end() ? it->second : -1;
}

const core::string& TagManager::GetTagName(int tag) const
{
    auto it = m_TagIDToName.find(tag);
    return it != m_TagIDToName.end() ? it->second : SharedEmptyString();
}

const core::string& TagManager::GetLayerName(unsigned layer) const
{
    // Taking the index as unsigned lets one comparison also refuse negative values, which wrap to
    // large ones. An unnamed layer within range gives an empty name and no error.
    if (layer >= unsigned(kLayerCount))
    {
        DebugStringToFile("Layer index out of bounds", __FILE__, __LINE__, kError, GetInstanceID());
        return SharedEmptyString();
    }
    return m_LayerNames[layer];
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == 0)
            return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    // Goes in front and moves the other layers up by one, so an index taken earlier no longer
    // holds; AfterRead looks the position up again afterwards.
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
}

void TagManager::AfterRead()
{
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            // With stored IDs 5, 0, 9 the index is 1; with 5, 9 the default layer was just
            // inserted in front, so it is 0.
            m_DefaultSortingLayer = int(i);
            break;
        }
    }
}

dynamic_array<core::string> TagManager::GetTagNamesForWriting(bool skipEmpty) const
{
    dynamic_array<core::string> names(kMemTempAlloc);
    for (auto it = m_TagIDToName.begin(); it != m_TagIDToName.end(); ++it)
    {
        int id = it->first;
        if (id >= kFirstUserTag && id <= kLastUserTag)
        {
            // Only the name is written, so leaving out an empty one closes the gap: with 20000 A,
            // 20001 empty and 20002 B, B reads back as 20001.
            if (!(skipEmpty && it->second.empty()))
                names.push_back(it->second);
            continue;
        }
        // Built-in tags are recreated by Reset, so they are left out without a warning.
        if (id >= 0 && id <= kGameControllerTag)
            continue;
        WarningStringObject(Format("Tag '%s' has ID %d outside the range that is saved (%d to %d); it is not written.",
                                   it->second.c_str(), id, int(kFirstUserTag), int(kLastUserTag)).c_str(),
                            GetInstanceID());
    }
    return names;
}

template<class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(uniqueID, "uniqueID");
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::kIsReading)
    {
        dynamic_array<core::string> tags(kMemTempAlloc);
        // Transfers that neither read nor write pass an empty list here, so they visit the field
        // without raising the warnings about tags that cannot be stored.
        if constexpr (TransferFunction::kIsWriting)
            tags = GetTagNamesForWriting((transfer.GetFlags() & kTransferPersistentIDs) != 0);
        transfer.Transfer(tags, "tags");
        transfer.Align();
        dynamic_array<core::string> layers(kMemTempAlloc);
        for (int i = 0; i < kLayerCount; ++i)
            layers.push_back(m_LayerNames[i]);
        transfer.Transfer(layers, "layers");
        transfer.Align();
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        transfer.Align();
    }
    else
    {
        // Without this, names from an earlier read would stay, since registration keeps the first
        // entry.
        Reset();
        dynamic_array<core::string> tags(kMemTempAlloc);
        transfer.Transfer(tags, "tags");
        transfer.Align();
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterTag(kFirstUserTag + int(i), tags[i]);
        TransferStoredLayers(transfer);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        transfer.Align();
        // Must follow the sorting layers, because reading them can replace the list that Reset had
        // prepared.
        AfterRead();
    }
}

template<class TransferFunction>
void TagManager::TransferStoredLayers(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // The first layout stored each layer as a field of its own.
        if (transfer.IsStoredVersion(1))
        {
            char name[32];
            for (int i = 0; i < kLayerCount; ++i)
            {
                snprintf(name, sizeof(name), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
                core::string value = m_LayerNames[i];
                transfer.Transfer(value, name);
                // Builtin fields are transferred too but not registered, and a user layer whose
                // field was not read stays unnamed.
                if (transfer.DidReadLastField() && i >= kFirstUserLayer)
                    RegisterLayer(i, value);
            }
            return;
        }
    }
    dynamic_array<core::string> layers(kMemTempAlloc);
    for (int i = 0; i < kLayerCount; ++i)
        layers.push_back(m_LayerNames[i]);
    transfer.Transfer(layers, "layers");
    transfer.Align();
    // Starts at 8 so the built-in names set by Reset stay, and stops at whichever ends first, the
    // stored list or the 32 slots.
    for (int i = kFirstUserLayer; i < int(layers.size()) && i < kLayerCount; ++i)
        RegisterLayer(i, layers[i]);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(TagManager)

TagManager& GetTagManager()
{
    // The slot must already hold a TagManager: the cast and the dereference check nothing.
    return *static_cast<TagManager*>(GetManagerFromTable(kTagManagerSlot));
}

void TagManager::RegisterClass()
{
    RegisterObjectClassOf<TagManager>("TagManager", "", "Core", 78, kClassFlagSealed, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
