// The sprite-atlas manager: the atlas a sprite's tags find, dead atlases purged, waiting sprites
// bound in queue order when their atlas is registered, and the requests scripts answer (or do
// not) through the managed atlas events.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SpriteAtlasManagerTestScripts
{
    // What the test behaviours heard, and the atlases they hand back by tag.
    std::vector<std::string> s_Heard;
    std::map<std::string, SpriteAtlas*> s_AtlasesToHandBack;

    // A behaviour that answers each request with the atlas it keeps for the tag (if any), from
    // inside the callback, and notes each registered atlas it is told of.
    struct AtlasLoader : ManagedObject
    {
        static void OnRequest(ManagedString* tag, ZelkoEngine::U2D::SpriteAtlasRegisterCallback* callback)
        {
            const std::string name = ManagedStringToUtf8(tag);
            s_Heard.push_back("request " + name);
            auto found = s_AtlasesToHandBack.find(name);
            if (found != s_AtlasesToHandBack.end())
                callback->Invoke(static_cast<ZelkoEngine::U2D::SpriteAtlas*>(GetOrCreateScriptingWrapper(found->second)));
        }
        static void OnRegistered(ZelkoEngine::U2D::SpriteAtlas* atlas)
        {
            SpriteAtlas* native = static_cast<SpriteAtlas*>(GetCachedPtrFromScriptingWrapper(atlas));
            s_Heard.push_back(std::string("registered ") + (native != nullptr ? native->GetTag().c_str() : "?"));
        }
        static void OnRequestThrowing(ManagedString*, ZelkoEngine::U2D::SpriteAtlasRegisterCallback*)
        {
            RaiseManagedExceptionByName("System", "InvalidOperationException", "no atlas here");
        }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(SpriteAtlasManagerTestScripts::AtlasLoader, "Assembly-CSharp.dll", "SpriteAtlasManagerTestScripts", "AtlasLoader",
                          ManagedObject)
    ZELKO_METHOD(OnRequest, kManagedMethodPublic)
    ZELKO_METHOD(OnRegistered, kManagedMethodPublic)
    ZELKO_METHOD(OnRequestThrowing, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using namespace SpriteAtlasManagerTestScripts;
using ManagedAtlasManager = ZelkoEngine::U2D::SpriteAtlasManager;

SpriteAtlas* MakeTaggedAtlas(const char* tag)
{
    SpriteAtlas* atlas = CreateObject<SpriteAtlas>();
    atlas->SetTag(tag);
    // The managed side meets atlases through their wrappers.
    InstantiateScriptingWrapper(&ZelkoEngine::U2D::SpriteAtlas::s_ManagedClass, atlas);
    return atlas;
}

Sprite* MakeTaggedSprite(const char* name, std::initializer_list<const char*> tags)
{
    Sprite* sprite = CreateObject<Sprite>();
    sprite->SetName(name);
    dynamic_array<core::string> list(kMemTempAlloc);
    for (const char* tag : tags)
        list.push_back(core::string(tag));
    sprite->SetAtlasTags(list);
    return sprite;
}

// The test behaviour subscribed to the managed events while it lives.
struct AtlasListeners
{
    explicit AtlasListeners(const char* requestMethod, bool registered)
    {
        // The managed runtime with its classes, and the internal call a registration goes through.
        GetScriptingDomain();
        RegisterAllInternalCalls();
        // The class's static initializer empties the events: it runs before they are filled.
        EnsureManagedClassInitialized(&ManagedAtlasManager::s_ManagedClass);
        // The engine's managed methods are looked up once, here, before any log is captured.
        GetCoreScriptingClasses();
        s_Heard.clear();
        s_AtlasesToHandBack.clear();
        ManagedAtlasManager::onAtlasRequest = nullptr;
        ManagedAtlasManager::onAtlasRegistered = nullptr;
        if (requestMethod != nullptr)
            ManagedAtlasManager::add_atlasRequested(static_cast<ManagedAtlasManager::AtlasRequestHandler*>(System::CreateManagedDelegateByName(
                &ManagedAtlasManager::AtlasRequestHandler::s_ManagedClass, nullptr, &AtlasLoader::s_ManagedClass, requestMethod)));
        if (registered)
            ManagedAtlasManager::add_atlasRegistered(static_cast<ZelkoEngine::U2D::SpriteAtlasRegisterCallback*>(System::CreateManagedDelegateByName(
                &ZelkoEngine::U2D::SpriteAtlasRegisterCallback::s_ManagedClass, nullptr, &AtlasLoader::s_ManagedClass, "OnRegistered")));
    }
    ~AtlasListeners()
    {
        ManagedAtlasManager::onAtlasRequest = nullptr;
        ManagedAtlasManager::onAtlasRegistered = nullptr;
        s_AtlasesToHandBack.clear();
    }
    // What was heard about the given tags only (the run's manager may hold other tests' tags).
    static std::vector<std::string> HeardAbout(std::initializer_list<const char*> tags)
    {
        std::vector<std::string> out;
        for (const std::string& event : s_Heard)
            for (const char* tag : tags)
                if (event == std::string("request ") + tag || event == std::string("registered ") + tag)
                    out.push_back(event);
        return out;
    }
};

std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
        out.push_back(entry.message);
    return out;
}

void Destroy(std::initializer_list<Object*> objects)
{
    for (Object* object : objects)
        DestroyObjectImmediately(object);
}
} // namespace

TEST(SpriteAtlasManager, TheLowestLiveAtlasOfTheTagsWinsAndDeadOnesArePurged)
{
    AtlasListeners listeners("OnRequest", true);
    SpriteAtlasManager manager;
    // The atlas of the lower instance ID under the tag the sprite lists second.
    SpriteAtlas* low = MakeTaggedAtlas("");
    SpriteAtlas* high = MakeTaggedAtlas("");
    if (high->GetInstanceID() < low->GetInstanceID())
        std::swap(low, high);
    low->SetTag("beta");
    high->SetTag("alpha");
    manager.Register(high->GetInstanceID());
    manager.Register(low->GetInstanceID());
    manager.Register(low->GetInstanceID());
    ASSERT_NE(manager.GetAtlases("beta"), nullptr);
    EXPECT_EQ(manager.GetAtlases("beta")->size(), 1u) << "registered twice, kept once";
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"registered alpha", "registered beta", "registered beta"}));

    Sprite* leaf = MakeTaggedSprite("Leaf", {"alpha", "beta"});
    {
        LogCapture log;
        EXPECT_EQ(manager.FindAtlasForSprite(leaf->GetInstanceID()), low);
        EXPECT_EQ(Messages(log), (std::vector<std::string>{"Sprite Leaf matches more than one atlases (beta,alpha,). Default to first atlas."}));
    }
    // One candidate: no message.
    Sprite* bud = MakeTaggedSprite("Bud", {"alpha"});
    {
        LogCapture log;
        EXPECT_EQ(manager.FindAtlasForSprite(bud->GetInstanceID()), high);
        EXPECT_TRUE(log.Entries().empty());
    }

    // A reference that resolves to nothing registers nothing and tells no script.
    s_Heard.clear();
    manager.Register(0);
    manager.Register(leaf->GetInstanceID()); // not an atlas
    EXPECT_TRUE(s_Heard.empty());

    // The only atlas of a tag unloaded: the sprite waits, and the next frame drops the reference
    // and the tag with it.
    SpriteAtlas* gone = MakeTaggedAtlas("gamma");
    manager.Register(gone->GetInstanceID());
    DestroyObjectImmediately(gone);
    Sprite* seed = MakeTaggedSprite("Seed", {"gamma"});
    EXPECT_EQ(manager.FindAtlasForSprite(seed->GetInstanceID()), nullptr);
    ASSERT_NE(manager.GetPendingSprites("gamma"), nullptr);
    EXPECT_EQ(manager.GetPendingSprites("gamma")->size(), 1u);
    EXPECT_NE(manager.GetAtlases("gamma"), nullptr);
    manager.Update();
    EXPECT_EQ(manager.GetAtlases("gamma"), nullptr);
    EXPECT_NE(manager.GetAtlases("beta"), nullptr);
    EXPECT_EQ(AtlasListeners::HeardAbout({"gamma"}), (std::vector<std::string>{"registered gamma", "request gamma"}));
    EXPECT_FALSE(manager.AreRequestsPending());
    EXPECT_TRUE(manager.GetRequestedTags().empty());
    Destroy({leaf, bud, seed, low, high});
}

TEST(SpriteAtlasManager, SpritesWaitingForATagAreBoundInQueueOrderWhenItsAtlasArrives)
{
    AtlasListeners listeners(nullptr, false);
    SpriteAtlasManager manager;
    struct Noted : SpriteUser
    {
        std::string* notes;
        char tag;
        SpriteUserNode node;
        Noted(std::string& n, char t) : notes(&n), tag(t) { node.user = this; }
        void OnSpriteDestroyed(Sprite&) override {}
        void OnSpriteAtlasChanged(Sprite&) override { *notes += tag; }
    };
    std::string notes;
    Sprite* first = MakeTaggedSprite("First", {"leaves"});
    Sprite* second = MakeTaggedSprite("Second", {"leaves"});
    Noted a(notes, '1'), b(notes, '2');
    first->AddUser(a.node);
    second->AddUser(b.node);
    EXPECT_EQ(manager.FindAtlasForSprite(first->GetInstanceID()), nullptr);
    EXPECT_EQ(manager.FindAtlasForSprite(second->GetInstanceID()), nullptr);
    EXPECT_EQ(manager.GetRequestedTags().size(), 1u) << "one request for the tag";
    ASSERT_NE(manager.GetPendingSprites("leaves"), nullptr);
    EXPECT_EQ(manager.GetPendingSprites("leaves")->size(), 2u);

    SpriteAtlas* atlas = MakeTaggedAtlas("leaves");
    manager.Register(atlas->GetInstanceID());
    EXPECT_EQ(notes, "12");
    EXPECT_EQ(first->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(second->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(manager.GetPendingSprites("leaves"), nullptr);
    EXPECT_EQ(manager.GetRequestedTags().size(), 1u) << "registration leaves the requests alone";
    Destroy({first, second, atlas});
}

TEST(SpriteAtlasManager, UnansweredAndThrowingRequestsAndAnAtlasRegisteredFromTheCallback)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    // The run's manager takes its frame step in the early update.
    EXPECT_NE(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopEarlyUpdateSpriteAtlasManagerUpdate], nullptr);
    // The run's manager keeps tags nobody answered: each run of the test has tags of its own.
    static int s_Run = 0;
    const std::string run = std::to_string(++s_Run);
    const std::string eta = "eta-" + run, zeta = "zeta-" + run, theta = "theta-" + run, iota = "iota-" + run;
    Sprite* late = MakeTaggedSprite("Late", {zeta.c_str(), eta.c_str()});
    {
        // Nobody listens: the first tag in sorted order is named, the rest wait.
        AtlasListeners nobody(nullptr, false);
        late->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(manager.AreRequestsPending());
        LogCapture log;
        manager.Update();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message.find("SpriteAtlasManager.atlasRequested wasn't listened to while "), 0u);
        EXPECT_FALSE(manager.AreRequestsPending());
        const dynamic_array<core::string>& requested = manager.GetRequestedTags();
        EXPECT_NE(std::find(requested.begin(), requested.end(), core::string(eta.c_str())), requested.end());
        EXPECT_NE(std::find(requested.begin(), requested.end(), core::string(zeta.c_str())), requested.end());
    }
    {
        // A throwing listener: the error carries the exception; the requests stop.
        AtlasListeners thrower("OnRequestThrowing", false);
        Sprite* other = MakeTaggedSprite("Other", {theta.c_str()});
        other->OnAfterLoad(kDefaultAwakeFromLoad);
        LogCapture log;
        manager.Update();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message.find("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."), 0u)
            << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[0].message.find("no atlas here"), std::string::npos) << log.Entries()[0].message;
        EXPECT_FALSE(manager.AreRequestsPending());
        Destroy({other});
    }
    {
        // A listener that registers from inside the callback: the sprite is bound at once, the
        // tags are asked in sorted order and the requests are done.
        AtlasListeners loader("OnRequest", true);
        SpriteAtlas* etaAtlas = MakeTaggedAtlas(eta.c_str());
        s_AtlasesToHandBack[eta] = etaAtlas;
        Sprite* next = MakeTaggedSprite("Next", {iota.c_str()});
        next->OnAfterLoad(kDefaultAwakeFromLoad);
        LogCapture log;
        manager.Update();
        EXPECT_EQ(AtlasListeners::HeardAbout({eta.c_str(), iota.c_str(), zeta.c_str()}),
                  (std::vector<std::string>{"request " + eta, "registered " + eta, "request " + iota, "request " + zeta}));
        EXPECT_EQ(late->GetSpriteAtlas().GetInstanceID(), etaAtlas->GetInstanceID());
        EXPECT_TRUE(manager.GetRequestedTags().empty());
        EXPECT_FALSE(manager.AreRequestsPending());
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        Destroy({next, etaAtlas});
    }
    Destroy({late});
}
