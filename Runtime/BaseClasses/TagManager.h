#pragma once
// The project's tag, layer and sorting-layer names (the manager in table slot 2), with the built-in
// tags and the sorting-layer record it serializes. Main thread only.
#include <map>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct SortingLayerEntry
{
    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string name;
    uint32_t uniqueID = 0;
};

enum BuiltinTag
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000
};

// The names of the tags, the 32 layers and the sorting layers of the project (manager-table slot
// 2). The built-in names always exist; the project's names come from the global-managers file.
// There is always a sorting layer of unique ID 0. Main thread only.
class TagManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserLayer = 8;

    TagManager(MemLabelId label, ObjectCreationMode mode);
    ~TagManager() override;

    void Reset() override;
    bool HasTrackedTypeAttribute() const override { return true; }

    void RegisterTag(int tag, const core::string& name);
    void RegisterLayer(int layer, const core::string& name);
    int FindTagByName(const core::string& name) const;
    const core::string& GetTagName(int tag) const;
    const core::string& GetLayerName(unsigned layer) const;
    void EnsureDefaultSortingLayer();
    int GetDefaultSortingLayer() const { return m_DefaultSortingLayer; }
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    dynamic_array<SortingLayerEntry>& GetSortingLayersForTransfer() { return m_SortingLayers; }

    // The names of the project's tags in ascending ID, as they are written. With skipEmpty, tags
    // without a name are left out. Registered tags that are neither built-in nor in the project's
    // ID range cannot be stored: each is reported with a warning.
    dynamic_array<core::string> GetTagNamesForWriting(bool skipEmpty) const;
    // After any read: the default sorting layer exists and its position is known.
    void AfterRead();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferStoredLayers(TransferFunction& transfer);

    typedef StlAllocator<std::pair<const core::string, int>, kMemResourceId> NameToIDAllocator;
    typedef StlAllocator<std::pair<const int, core::string>, kMemResourceId> IDToNameAllocator;
    std::map<core::string, int, std::less<core::string>, NameToIDAllocator> m_TagNameToID;
    std::map<int, core::string, std::less<int>, IDToNameAllocator> m_TagIDToName;
    std::map<core::string, int, std::less<core::string>, NameToIDAllocator> m_LayerNameToIndex;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayer;
};

TagManager& GetTagManager();
