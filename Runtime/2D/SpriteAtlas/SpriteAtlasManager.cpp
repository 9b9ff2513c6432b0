/*
 * Matches sprites to atlases by tag. A lookup that finds no live atlas parks the sprite under each
 * of its tags and notes the tags that nothing waited for yet. The frame step asks scripts for
 * those tags, and registering an atlas, which a script may do from inside that request, binds the
 * parked sprites. Two flags carry work from lookups to the next Update: one for dead references to
 * purge, one for tags to ask for. Objects are held as references and resolved at use, so a
 * destroyed one reads as null.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include <algorithm>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
void UpdateSpriteAtlasManager();

// The run's manager: made by the registry's init pass, which also installs its frame step.
struct SpriteAtlasManagerHolder
{
    SpriteAtlasManager manager;
    // The manager member is built before this body runs, so the frame step is installed only once
    // there is a manager to update.
    SpriteAtlasManagerHolder() { InstallPlayerLoopStep(kPlayerLoopEarlyUpdateSpriteAtlasManagerUpdate, &UpdateSpriteAtlasManager); }
    ~SpriteAtlasManagerHolder()
    {
        // The slot is cleared only while it still holds this step, so a step installed later by
        // other code stays.
        if (GetPlayerLoopSystemTable().updateSlots[kPlayerLoopEarlyUpdateSpriteAtlasManagerUpdate] == &UpdateSpriteAtlasManager)
            InstallPlayerLoopStep(kPlayerLoopEarlyUpdateSpriteAtlasManagerUpdate, nullptr);
    }
};
LazyStaticObject<SpriteAtlasManagerHolder> s_SpriteAtlasManager(kMemSpriteAtlas, "Managers", "SpriteAtlasManager");

void UpdateSpriteAtlasManager()
{
    GetSpriteAtlasManager().Update();
}

// Looks the ID up anew at each call and yields null both for an object that is gone and for one of
// another class; Register relies on this to ignore an ID that is not an atlas.
template<class T>
T* Resolve(PPtr<T> reference)
{
    return dynamic_pptr_cast<T>(Object::IDToPointer(reference.GetInstanceID()));
}

// Erases [from, end) of the array; nothing when the range is empty (an empty array has no storage).
template<class T>
void EraseTail(dynamic_array<T>& list, T* from)
{
    if (from != list.end())
        list.erase(from, list.end());
}

// std::unique drops only neighbouring equals, hence the sort first: IDs 8, 4, 8 become 4, 8, 8 and
// then 4, 8.
template<class T>
void SortUniqueByInstanceID(dynamic_array<PPtr<T>>& list)
{
    std::stable_sort(list.begin(), list.end(), [](PPtr<T> a, PPtr<T> b) { return a.GetInstanceID() < b.GetInstanceID(); });
    EraseTail(list, std::unique(list.begin(), list.end()));
}
} // namespace

SpriteAtlasManager& GetSpriteAtlasManager()
{
    return s_SpriteAtlasManager.GetOrCreate().manager;
}

SpriteAtlasManager::SpriteAtlasManager() : m_AtlasesByTag(kMemSpriteAtlas), m_PendingByTag(kMemSpriteAtlas), m_RequestedTags(kMemSpriteAtlas)
{
}

SpriteAtlasManager::~SpriteAtlasManager() = default;

const dynamic_array<PPtr<SpriteAtlas>>* SpriteAtlasManager::GetAtlases(const char* tag) const
{
    return m_AtlasesByTag.FindValue(core::string(tag));
}

const dynamic_array<PPtr<Sprite>>* SpriteAtlasManager::GetPendingSprites(const char* tag) const
{
    return m_PendingByTag.FindValue(core::string(tag));
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(int32_t spriteID)
{
    Sprite* sprite = Resolve(PPtr<Sprite>(spriteID));
    if (sprite == nullptr)
        return nullptr;
    dynamic_array<PPtr<SpriteAtlas>> candidates(kMemTempAlloc);
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        const dynamic_array<PPtr<SpriteAtlas>>* atlases = m_AtlasesByTag.FindValue(tag);
        if (atlases == nullptr)
            continue;
        for (PPtr<SpriteAtlas> atlas : *atlases)
        {
            // A dead reference is only flagged here, since removing it would change the list being
            // walked; Update does the removal.
            if (Resolve(atlas) != nullptr)
                candidates.push_back(atlas);
            else
                m_PurgeNeeded = true;
        }
    }
    SortUniqueByInstanceID(candidates);
    if (candidates.empty())
    {
        QueuePendingSprite(spriteID);
        return nullptr;
    }
    if (candidates.size() > 1)
    {
        core::string tags;
        for (PPtr<SpriteAtlas> candidate : candidates)
        {
            tags += Resolve(candidate)->GetTag();
            tags += ",";
        }
        WarningString(Format("Sprite %s matches more than one atlases (%s). Default to first atlas.", sprite->GetName(), tags.c_str()).c_str());
    }
    return Resolve(candidates[0]);
}

// A tag is requested only when its waiting list is first made: two sprites that both wait for
// "leaves" give two waiting entries but one request. A sprite with several tags waits under each
// of them.
void SpriteAtlasManager::QueuePendingSprite(int32_t spriteID)
{
    Sprite* sprite = Resolve(PPtr<Sprite>(spriteID));
    if (sprite == nullptr)
        return;
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        auto found = m_PendingByTag.Find(tag);
        if (found != m_PendingByTag.end())
        {
            found->second.push_back(PPtr<Sprite>(spriteID));
            continue;
        }
        m_PendingByTag[tag].push_back(PPtr<Sprite>(spriteID));
        // The list is sorted and de-duplicated in the request step, before it is used.
        if (!std::binary_search(m_RequestedTags.begin(), m_RequestedTags.end(), tag))
            m_RequestedTags.push_back(tag);
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Register(int32_t atlasID)
{
    SpriteAtlas* atlas = Resolve(PPtr<SpriteAtlas>(atlasID));
    if (atlas == nullptr)
        return;
    const core::string tag = atlas->GetTag();
    dynamic_array<PPtr<SpriteAtlas>>& atlases = m_AtlasesByTag[tag];
    atlases.push_back(PPtr<SpriteAtlas>(atlasID));
    SortUniqueByInstanceID(atlases);

    auto pending = m_PendingByTag.Find(tag);
    if (pending != m_PendingByTag.end())
    {
        // Binding may queue sprites again (for another tag), so the waiting list is taken first.
        dynamic_array<PPtr<Sprite>> waiting(kMemTempAlloc);
        waiting.swap(pending->second);
        m_PendingByTag.Erase(tag);
        for (PPtr<Sprite> reference : waiting)
            if (Sprite* sprite = Resolve(reference))
                sprite->SetAtlas(PPtr<SpriteAtlas>(atlasID));
    }

    // Scripts are told last, when the waiting sprites are already bound, so a callback sees them
    // with their atlas.
    ScriptingMethodPtr post = GetCoreScriptingClasses().spriteAtlasManager_PostRegisteredAtlas;
    if (post == nullptr)
        return;
    ScriptingInvocation invocation(post);
    invocation.AddObject(GetOrCreateScriptingWrapper(atlas));
    invocation.logExceptions = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.\n");
}

void SpriteAtlasManager::Update()
{
    // Purging comes before the requests, so a tag whose atlases are all dead loses its list before
    // scripts can register a new one for it.
    if (m_PurgeNeeded)
    {
        for (auto it = m_AtlasesByTag.begin(); it != m_AtlasesByTag.end(); ++it)
        {
            dynamic_array<PPtr<SpriteAtlas>>& atlases = it->second;
            EraseTail(atlases, std::remove_if(atlases.begin(), atlases.end(), [](PPtr<SpriteAtlas> a) { return Resolve(a) == nullptr; }));
            if (atlases.empty())
                m_AtlasesByTag.Erase(it);
        }
        m_PurgeNeeded = false;
    }
    // A round that stops early returns false and skips this reset; it succeeds only when every tag
    // was answered.
    if (m_RequestsPending && RequestTags())
    {
        m_RequestedTags.clear();
        m_RequestsPending = false;
    }
}

bool SpriteAtlasManager::RequestTags()
{
    std::stable_sort(m_RequestedTags.begin(), m_RequestedTags.end());
    EraseTail(m_RequestedTags, std::unique(m_RequestedTags.begin(), m_RequestedTags.end()));
    // Scripts may register atlases (and so queue sprites) from the callback: each tag is copied.
    const dynamic_array<core::string> tags(m_RequestedTags);
    for (const core::string& tag : tags)
    {
        ScriptingMethodPtr request = GetCoreScriptingClasses().spriteAtlasManager_RequestAtlas;
        bool listened = false;
        ScriptingExceptionPtr exception = nullptr;
        // Without the managed method listened stays false, so the tag takes the same path as one
        // nobody listens for.
        if (request != nullptr)
        {
            ScriptingInvocation invocation(request);
            invocation.AddString(tag.c_str());
            invocation.logExceptions = false;
            listened = invocation.InvokeBool(&exception);
        }
        if (exception != nullptr)
        {
            LogScriptingException(exception, 0, "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.\n");
            if (listened)
                m_RequestedTags.clear();
            // Lowering the flag keeps the same exception from being raised again each frame.
            m_RequestsPending = false;
            return false;
        }
        // The first unanswered tag ends the round. With "eta" and "zeta" waiting, the warning
        // names "eta" and "zeta" is not asked for; both stay listed, and once a new tag such as
        // "iota" raises the flag, the next round starts again from "eta".
        if (!listened)
        {
            WarningString(Format("SpriteAtlasManager.atlasRequested wasn't listened to while %s requested.", tag.c_str()).c_str());
            m_RequestsPending = false;
            return false;
        }
    }
    return true;
}
