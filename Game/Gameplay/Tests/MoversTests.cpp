// The small scene animators: the texture scroller's offset over game time and its renderer's
// switch and material slots, and the queued animation player's clip.
#include "Game/Gameplay/Movers/QueuedAnimationPlayer.h"
#include "Game/Gameplay/Movers/TextureScroller.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/Support/LegacyClip.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
::GameObject* Native(ZGameObject* object)
{
    // The managed wrapper's native object; the engine calls below (components by name, renderer,
    // animation) take that one, not the wrapper.
    return static_cast<::GameObject*>(object->GetNativePointer());
}

// Tests work on native renderers and animations behind the managed objects. What a test creates
// outside a game object has to be entered in m_Objects, the list the clean-up relies on.
class MoversTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since Frame needs its clock. Running both frames before a test
        // adds its component makes each later frame count in full: Frame(4) is 1 s.
        ServicesTest::SetUp();
        // After the clocks restart one frame is held; the frames after it are 0.25 s each.
        Frame(2);
    }

    // Makes a native asset that belongs to no game object and notes its instance id, not its
    // pointer, for the clean-up.
    template<class T> T* Asset(const char* name)
    {
        T* asset = CreateObject<T>();
        asset->SetName(name);
        m_Objects.push_back(asset->GetInstanceID());
        return asset;
    }

    // An object with a renderer of two material slots, each holding a material of its own.
    ZGameObject* Screen(const char* name)
    {
        ZGameObject* object = Make(name);
        // The nullptr ends the variable list of component names and must stay last.
        AddComponentsByName(*Native(object), "MeshRenderer", nullptr);
        ::Renderer* renderer = Native(object)->QueryComponent<::Renderer>();
        // The slot count comes first, so that slots 0 and 1 exist when they are filled.
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(Asset<Material>("Water"), 0);
        renderer->SetMaterial(Asset<Material>("Foam"), 1);
        return object;
    }

    static ::Renderer* RendererOf(ZGameObject* object) { return Native(object)->QueryComponent<::Renderer>(); }

    static Vector2f OffsetOf(ZGameObject* object, int slot, const char* property)
    {
        // Looks the material up afresh on each call, because the scroller's access swaps the
        // slot's material for the renderer's own copy; a pointer kept from Screen would miss the
        // moved offset.
        return RendererOf(object)->GetMaterial(slot)->GetTextureOffset(FastPropertyName(FastPropertyName::Make(property)));
    }

    void TearDown() override
    {
        // The renderers' own material copies, made when the scroller read the slots.
        dynamic_array<::Object*> materials(kMemTempAlloc);
        ::Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
        // The search finds the materials from Asset too, so their ids can stand in the list twice.
        for (::Object* material : materials)
            m_Objects.push_back(material->GetInstanceID());
        // Runs last, so that the copies' ids are already listed when the base tears down.
        ServicesTest::TearDown();
    }
};

TEST_F(MoversTest, TheScrollerMovesItsTextureBySpeedPerSecondAndKeepsCountingWhileItsRendererIsOff)
{
    ZGameObject* screen = Screen("Waterfall");
    TextureScroller* scroller = screen->AddComponent<TextureScroller>();
    EXPECT_EQ(Utf8(scroller->textureProperty), GameNames::ScrolledTextureProperty);
    Frame(4);
    EXPECT_FLOAT_EQ(scroller->textureOffset.x, 1.0f) << "the default speed: 1.0 a second along x";
    EXPECT_FLOAT_EQ(scroller->textureOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(OffsetOf(screen, 0, GameNames::ScrolledTextureProperty).x, 1.0f);
    EXPECT_FLOAT_EQ(OffsetOf(screen, 1, GameNames::ScrolledTextureProperty).x, 0.0f) << "only the material at materialIndex moves";

    RendererOf(screen)->SetEnabled(false);
    // Two frames add 0.5 to the counted offset, 1.0 to 1.5, while the material keeps the 1.0 last
    // written to it.
    Frame(2);
    EXPECT_FLOAT_EQ(scroller->textureOffset.x, 1.5f);
    EXPECT_FLOAT_EQ(OffsetOf(screen, 0, GameNames::ScrolledTextureProperty).x, 1.0f) << "a disabled renderer is not touched";

    RendererOf(screen)->SetEnabled(true);
    scroller->materialIndex = 1;
    scroller->scrollSpeed = ZelkoEngine::Vector2{0.0f, -2.0f};
    scroller->textureProperty = Text("_Detail");
    // One frame at -2 a second gives y = -0.25 * 2 = -0.5, and x stays 1.5. This slot and property
    // were not scrolled before, so reading 1.5 shows that the whole offset is written, not the
    // frame's step.
    Frame(1);
    EXPECT_FLOAT_EQ(OffsetOf(screen, 1, "_Detail").x, 1.5f) << "the offset counted while off is handed on";
    EXPECT_FLOAT_EQ(OffsetOf(screen, 1, "_Detail").y, -0.5f);
}

TEST_F(MoversTest, TheScrollerRaisesForASlotBeyondTheMaterialsAndWithoutARenderer)
{
    TextureScroller* beyond = Screen("Sign")->AddComponent<TextureScroller>();
    // With two materials the valid slots are 0 and 1, so 2 is the first one beyond them.
    beyond->materialIndex = 2;
    // Update is called directly so that RaisedBy receives the exception. rfind from position 0
    // returns 0 only if the text begins with the type name, whatever message follows.
    EXPECT_EQ(RaisedBy([&] { beyond->Update(); }).rfind("IndexOutOfRangeException", 0), 0u);
    TextureScroller* bare = Make("Bare")->AddComponent<TextureScroller>();
    EXPECT_EQ(RaisedBy([&] { bare->Update(); }).rfind("NullReferenceException", 0), 0u);
    // This needs a nonzero frame time on the clock, which the frames in SetUp provide.
    EXPECT_GT(bare->textureOffset.x, 0.0f) << "the offset moved before the renderer was needed";
}

TEST_F(MoversTest, TheQueuedPlayerQueuesItsClipBehindThePlayingOne)
{
    ZGameObject* actor = Make("Gate");
    AddComponentsByName(*Native(actor), "Animation", nullptr);
    ::Animation* animation = Native(actor)->QueryComponent<::Animation>();
    AnimationClip* idle = Asset<AnimationClip>("idle");
    AnimationClip* open = Asset<AnimationClip>("open");
    LegacyClip::GiveRange(*idle, 1.0f);
    LegacyClip::GiveRange(*open, 1.0f);
    // Both clips are handed over, because Play and the queued player look them up by name.
    animation->SetClips(idle, {idle, open});
    ZelkoEngine::Animation* managed = actor->GetComponent<ZelkoEngine::Animation>();
    managed->Play(Text("idle"));

    QueuedAnimationPlayer* player = actor->AddComponent<QueuedAnimationPlayer>();
    player->clipName = Text("open");
    // No frame runs between the two plays, so the 1 s idle clip cannot have ended and the queue
    // still holds the other.
    player->Play();
    EXPECT_EQ(animation->GetQueuedCount(), 1) << "queued, not played at once";
    EXPECT_TRUE(animation->IsPlaying(core::string("idle")));

    // This object has no Animation component, so playing raises instead of being silently skipped.
    QueuedAnimationPlayer* lone = Make("Lone")->AddComponent<QueuedAnimationPlayer>();
    lone->clipName = Text("open");
    EXPECT_EQ(RaisedBy([&] { lone->Play(); }).rfind("NullReferenceException", 0), 0u);
}
}
