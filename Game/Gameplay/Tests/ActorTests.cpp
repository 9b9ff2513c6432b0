// The actors on the small match level, with live balls under the real physics: the thrown
// reaction's tween chain, the hit modes and their particles, walking and following, the skins of
// the themes, the set-up behaviours, the chasing, home and alert zones, and the hit trigger's
// cooldown, state exchange, reversed hits and collision pause.
#include "Game/Gameplay/Actors/ActorAimEntry.h"
#include "Game/Gameplay/Actors/ActorAimSetup.h"
#include "Game/Gameplay/Actors/ActorSkin.h"
#include "Game/Gameplay/Actors/ActorTypeSetup.h"
#include "Game/Gameplay/Actors/ActorValueEntry.h"
#include "Game/Gameplay/Actors/AlertZone.h"
#include "Game/Gameplay/Actors/BallChaser.h"
#include "Game/Gameplay/Actors/HomeZone.h"
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Tests/CollisionMessage.h"
#include "Game/Gameplay/Tests/MatchTestSupport.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace MatchTestSupport;

namespace
{
// Fixture for actors whose launches can be worked out by hand. SetUp puts in place the chances and
// effects objects, and the helpers build hit triggers, measure a launch and read back particles
// and materials.
class ActorTest : public LiveBallTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the effects object is looked up below and its
        // result used without a null test.
        LiveBallTest::SetUp();
        // No bonus draws: the launch force is the table's.
        HitChanceSettings* chances = Make(GameNames::HitTargetObjectName)->AddComponent<HitChanceSettings>();
        chances->chanceSide0 = 0.0f;
        chances->chanceSide1 = 0.0f;
        EffectSpawner* effects = ZGameObject::Find(Text(GameNames::EffectsObjectName))->AddComponent<EffectSpawner>();
        ZGameObject* spark = Make("Spark");
        // The template is inactive, so it does not show in the scene itself; both prefab slots
        // share it.
        spark->SetActive(false);
        effects->limitedPrefab1 = effects->limitedPrefab2 = spark;
        effects->effectLifetime = 0.0f;
    }

    // The actor's hit trigger: a child trigger sphere ahead of it with its audio source.
    ActorHitResolver* AddHitTrigger(ActorController* actor)
    {
        // This capsule is the actor collider that later tests ask about ignored collisions.
        AddComponentByName(*static_cast<::GameObject*>(actor->get_gameObject()->GetNativePointer()), "CapsuleCollider", nullptr);
        ZGameObject* trigger = Make("HitTrigger");
        // As a child of the actor, the trigger turns with the actor's base; the reversed-hit test
        // relies on this.
        trigger->get_transform()->SetParent(actor->get_transform());
        AddComponentByName(*static_cast<::GameObject*>(trigger->GetNativePointer()), "SphereCollider", nullptr);
        trigger->AddComponent<ZelkoEngine::AudioSource>();
        // Added last, when the parent, the collider and the audio source it may look up are in
        // place.
        return trigger->AddComponent<ActorHitResolver>();
    }

    // Walking, throwing and turning act on the parent object, so the tests read position and
    // rotation there and not on the actor.
    ZelkoEngine::Transform* BaseOf(ActorController* actor) { return actor->get_transform()->get_parent(); }

    // The ball enters the trigger; the physics then takes one step of 0.02 s, and the answer is
    // the speed the launch gave the ball (a force of f gives f / 50 on a mass of 1).
    ZelkoEngine::Vector3 Enter(ActorHitResolver* resolver, ZGameObject* ball)
    {
        ZelkoEngine::Rigidbody* body = ball->GetComponent<ZelkoEngine::Rigidbody>();
        // Zeroed so that the speed read afterwards comes from this launch alone.
        body->set_velocity({0, 0, 0});
        // The handler is called directly, so the ball need not really overlap the trigger and can
        // wait anywhere on the level.
        resolver->OnTriggerEnter(ball->GetComponent<ZelkoEngine::Collider>());
        // A force changes the velocity only when the physics steps; read before this line, the
        // speed would still be zero.
        GetPhysicsManager()->Simulate(0.02f);
        const ZelkoEngine::Vector3 v = body->get_velocity();
        // Stopped again, so the ball does not drift away before the next hit.
        body->set_velocity({0, 0, 0});
        return v;
    }

    // The particles an actor shows in its hit modes.
    ZGameObject* ModeEffect()
    {
        ZGameObject* effect = Make("ModeEffect");
        AddComponentByName(*static_cast<::GameObject*>(effect->GetNativePointer()), "ParticleSystem", nullptr);
        return effect;
    }

    // Reaches through the scripting wrapper to the native system, where the start values can be
    // read.
    static ::ParticleSystem& Particles(ZGameObject* effect)
    {
        return *static_cast<::ParticleSystem*>(effect->GetComponent<ZelkoEngine::ParticleSystem>()->GetNativePointer());
    }

    ZelkoEngine::Material* NewMaterial(const char* name)
    {
        ::Material* material = CreateObject<::Material>();
        material->SetName(name);
        m_Assets.push_back(material);
        return static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(material));
    }

    // A renderer of that many empty slots on the object.
    static void AddSlots(ZGameObject* object, int count = 5)
    {
        // The slots start without materials, so a name found later in a slot was put there by a
        // skin.
        auto* renderer = object->AddComponent<ZelkoEngine::MeshRenderer>();
        static_cast<::Renderer*>(renderer->GetNativePointer())->SetMaterialCount(count);
    }

    // Gives "-" both for an empty slot and for one past the renderer's count, so a body of four
    // slots can be compared over five like the others.
    static std::string SlotName(ZGameObject* object, int slot)
    {
        auto* renderer = static_cast<::Renderer*>(object->GetComponent<ZelkoEngine::MeshRenderer>()->GetNativePointer());
        ::Material* material = slot < renderer->GetMaterialCount() ? renderer->GetMaterial(slot) : nullptr;
        return material != nullptr ? std::string(material->GetName()) : std::string("-");
    }
};

// Follows one throw by the clock: tipped by 0.25 s, at the top at 1 s, down at about 2.5 s and
// upright about 0.25 s later. The checks stand at 0.3, 1.0, 1.75, 2.6 and 2.95 s, leaving room for
// the frame between two steps.
TEST_F(ActorTest, AThrownActorGoesUpForASecondFallsForOneAndAHalfAndStraightensInAQuarter)
{
    ActorController* actor = MakeActor(0);
    ActorController* immune = MakeActor(0);
    // Set before the first frame; everything else about this actor is the same as the other.
    immune->immuneState1 = true;
    Frame(3);
    immune->OnBallState1();
    EXPECT_EQ(immune->GetState(), ActorController::kIdle) << "immune";
    // The stun makes the actor busy, so the throw message that follows must change nothing.
    actor->OnBallState3();
    actor->OnBallState1();
    EXPECT_EQ(actor->GetState(), ActorController::kStunned) << "a busy actor is not thrown";
    // Back to idle by hand, so the real throw below starts from a free actor without waiting for
    // the stun to run out.
    actor->EndTimedState();

    actor->OnBallState1();
    EXPECT_EQ(actor->GetState(), ActorController::kThrown);
    RunFor(0.3f);
    // 270 is a quarter turn of -90 degrees as read back in the range from 0 to 360.
    EXPECT_NEAR(BaseOf(actor)->get_rotation().get_eulerDegrees().x, 270.0f, 0.5f) << "tipped over in 0.25 s";
    RunFor(0.7f);
    EXPECT_NEAR(BaseOf(actor)->get_position().y, 10.0f, 0.05f) << "10 up after 1 s";
    RunFor(0.75f);
    EXPECT_GT(BaseOf(actor)->get_position().y, 0.5f) << "still falling";
    // Each step of the chain starts in the frame after the one before ended.
    RunFor(0.85f);
    EXPECT_NEAR(BaseOf(actor)->get_position().y, 0.0f, 0.05f) << "down after 1.5 s more";
    EXPECT_EQ(actor->GetState(), ActorController::kThrown) << "straightening";
    RunFor(0.35f);
    EXPECT_EQ(actor->GetState(), ActorController::kIdle);
    // The absolute value is taken because a quaternion and its negative are the same rotation; no
    // turn reads as w = 1 or w = -1.
    EXPECT_NEAR(std::fabs(BaseOf(actor)->get_rotation().w), 1.0f, 1e-3f) << "upright again";
}

// Sends a row of raising and lowering messages to one stunned actor. The mode goes 1, 2, stays 2
// at the top, then 3, 4, and back to 1, so a change of direction starts at its first step whatever
// came before.
TEST_F(ActorTest, RaisedAndLoweredModesStepAndStartOverWithTheirParticlesInAnyState)
{
    ActorController* actor = MakeActor(1);
    ZGameObject* effect = ModeEffect();
    actor->modeEffect = effect;
    Frame();
    EXPECT_FALSE(effect->get_activeInHierarchy()) << "hidden at start";
    // Stunned before the loop, so all six changes happen while the actor is busy; the last check
    // shows that they did not end the stun.
    actor->OnBallState3();
    // The rows depend on their order, since each starts from the mode the row before left. The
    // third repeats the second to show that the upper step does not climb further.
    const struct
    {
        void (ActorController::*ball)();
        int32_t mode;
        float speed, size;
        std::vector<float> colour;
    } cases[] = {
        {&ActorController::OnBallState4, 1, 1.0f, 1.0f, {0, 1, 0, 1}},
        {&ActorController::OnBallState4, 2, 3.0f, 2.5f, {1, 0.92156863f, 0.015686275f, 1}},
        {&ActorController::OnBallState4, 2, 3.0f, 2.5f, {1, 0.92156863f, 0.015686275f, 1}},
        {&ActorController::OnBallState5, 3, 1.0f, 1.0f, {0, 0, 1, 1}},
        {&ActorController::OnBallState5, 4, 3.0f, 2.5f, {0, 0, 1, 1}},
        {&ActorController::OnBallState4, 1, 1.0f, 1.0f, {0, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        (actor->*c.ball)();
        // The mode alone would not show that the particles follow, so speed, size and colour are
        // compared as well.
        EXPECT_EQ(actor->GetMode(), c.mode);
        EXPECT_TRUE(effect->get_activeInHierarchy());
        const ::ParticleSystem& particles = Particles(effect);
        EXPECT_EQ(particles.GetStartSpeedMultiplier(), c.speed) << c.mode;
        EXPECT_EQ(particles.GetStartSizeMultiplier(), c.size) << c.mode;
        const ColorRGBAf& colour = particles.GetStartColor().maxColor;
        EXPECT_EQ((std::vector<float>{colour.r, colour.g, colour.b, colour.a}), c.colour) << c.mode;
    }
    EXPECT_EQ(actor->GetState(), ActorController::kStunned) << "the mode changed while stunned";
}

// Compares the three walk modes side by side: 0 stays, 1 moves without turning, 2 moves and faces
// its way. Then the followed object is destroyed to watch one of them head home.
TEST_F(ActorTest, AnActorWalksToTheFollowedObjectByItsModeAndWithoutItBackHomeUntilPlacedThere)
{
    // At a speed of 2, one second brings a walker from x = 0 to 2; facing +x is a turn of 90
    // degrees about y.
    const struct
    {
        int32_t walkMode;
        float x;      // after 1 s
        float turnY;  // the base's y angle then
    } cases[] = {{0, 0.0f, 0.0f}, {1, 2.0f, 0.0f}, {2, 2.0f, 90.0f}};
    ZGameObject* goal = Make("Followed");
    // Placed 3 up, so that a walker which also followed the height would fail the check on y.
    goal->get_transform()->set_position({10, 3, 0});
    std::vector<ActorController*> actors;
    for (const auto& c : cases)
    {
        ActorController* actor = MakeActor(0);
        actor->walkMode = c.walkMode;
        actor->walkType = 0;
        actors.push_back(actor);
    }
    Frame(3);
    // The expected distances rest on this table value; if it changes, the test stops here and not
    // at a puzzling position.
    ASSERT_EQ(ActorTypeTable::GetWalkSpeed(0), 2.0f);
    for (ActorController* actor : actors)
    {
        actor->SetFollowObject(goal);
        actor->SetFollowTarget(true);
    }
    Wait(1.0f);
    for (size_t i = 0; i < actors.size(); ++i)
    {
        const ZelkoEngine::Vector3 at = BaseOf(actors[i])->get_position();
        EXPECT_NEAR(at.x, cases[i].x, 1e-3f) << "walk mode " << cases[i].walkMode;
        EXPECT_NEAR(at.y, 0.0f, 1e-4f) << "at its own height";
        EXPECT_NEAR(BaseOf(actors[i])->get_rotation().get_eulerDegrees().y, cases[i].turnY, 0.01f) << cases[i].walkMode;
    }

    // The followed object goes: the walker heads home and keeps moving there until placed (in
    // steps of 0.75, which pass over home).
    ActorController* walker = actors[2];
    // The faster type gives steps of 0.75, which do not add up to the way home.
    walker->walkType = 3;
    ASSERT_EQ(ActorTypeTable::GetWalkSpeed(3), 3.0f);
    Destroy(goal);
    Wait(1.5f);
    const ZelkoEngine::Vector3 near = BaseOf(walker)->get_position();
    // From x = 2 the steps lead to 1.25, 0.5, -0.25, 0.5 and so on, never to 0 itself, so the
    // bound is one step's length.
    EXPECT_LE(std::fabs(near.x), 0.75f + 1e-3f) << "about home";
    Wait(0.25f);
    // One more step of 0.25 s must move it again, for example from 0.5 to -0.25.
    EXPECT_NE(BaseOf(walker)->get_position().x, near.x) << "no arrival test";
    // Following is switched off before the placing; left on, the walker would step away from home
    // again in the next frame.
    walker->SetFollowTarget(false);
    walker->ReturnHome();
    EXPECT_EQ(BaseOf(walker)->get_position().x, 0.0f);
    EXPECT_NEAR(std::fabs(BaseOf(walker)->get_rotation().w), 1.0f, 1e-5f) << "facing its aim";
    Wait(1.0f);
    EXPECT_EQ(BaseOf(walker)->get_position().x, 0.0f) << "at home it stands";
}

// Dresses five plain figures and one real actor in one frame, then reads the slots back by
// material name. The names carry the rule: S is the selected theme and W the world's, and a V
// marks the variant materials used for the trim.
TEST_F(ActorTest, SkinsTakeTheSelectedOrTheWorldThemeBySideAndTheSlotsByVariantAndSize)
{
    ZGameObject* themeObject = Make(GameNames::ThemeObjectName);
    // Every material has its own name, so a wrong pick shows up in the failure text as the one
    // that was taken.
    ThemeAssets* theme = themeObject->AddComponent<ThemeAssets>();
    theme->loaded = true;
    theme->selectedMaterial1 = NewMaterial("S1");
    theme->selectedMaterial2 = NewMaterial("S2");
    theme->selectedMaterial3 = NewMaterial("S3");
    theme->selectedVariantMaterial0 = NewMaterial("SV0");
    theme->selectedVariantMaterial1 = NewMaterial("SV1");
    theme->selectedVariantMaterial2 = NewMaterial("SV2");
    theme->worldMaterial1 = NewMaterial("W1");
    theme->worldMaterial2 = NewMaterial("W2");
    theme->worldMaterial3 = NewMaterial("W3");
    theme->worldVariantMaterial0 = NewMaterial("WV0");
    theme->worldVariantMaterial1 = NewMaterial("WV1");
    theme->worldVariantMaterial2 = NewMaterial("WV2");
    const struct
    {
        // Side 0 takes S and side 1 takes W. Variant 0 fills slots 1 and 4 with materials 3 and 1;
        // variants 1 and 3 fill slots 0 and 4 with materials 2 and 3. The trim follows the height:
        // 0.8 gives V0, 1.0 gives V1 and 1.2 gives V2.
        int32_t side, variant;
        float scaleY;
        int bodySlots;
        std::vector<std::string> body; // slots 0 to 4
        std::string trim;              // slot 0
    } cases[] = {
        {1, 0, 0.8f, 5, {"-", "W3", "-", "-", "W1"}, "WV0"},
        {0, 0, 1.0f, 5, {"-", "S3", "-", "-", "S1"}, "SV1"},
        {0, 3, 1.2f, 5, {"S2", "-", "-", "-", "S3"}, "SV2"},
        {1, 1, 1.0f, 5, {"W2", "-", "-", "-", "W3"}, "WV1"},
        {0, 0, 1.0f, 4, {"-", "-", "-", "-", "-"}, "-"}, // a body of four slots takes nothing
    };
    std::vector<std::pair<ZGameObject*, ZGameObject*>> dressed;
    for (const auto& c : cases)
    {
        ZGameObject* base = Make("SkinBase");
        // The height is set on the base, two levels above the body, where the skin has to find it.
        base->get_transform()->set_localScale({1, c.scaleY, 1});
        ZGameObject* figure = Make("Figure");
        figure->get_transform()->SetParent(base->get_transform());
        ZGameObject* body = Make(GameNames::ActorBodyChildName);
        body->get_transform()->SetParent(figure->get_transform());
        ZGameObject* trim = Make(GameNames::ActorTrimChildName);
        trim->get_transform()->SetParent(body->get_transform());
        AddSlots(body, c.bodySlots);
        AddSlots(trim, 1);
        ActorSkin* skin = figure->AddComponent<ActorSkin>();
        // These figures have no ActorController, so side and variant come from the skin's own
        // defaults.
        skin->defaultSide = c.side;
        skin->defaultVariant = c.variant;
        dressed.push_back({body, trim});
    }
    // Side B with variant 0 from an actor of its own.
    ActorController* actor = MakeActor(1);
    // With side 1, variant 0 and height 0.8 this is the first row again, now read from the
    // controller, so the same materials are expected.
    actor->outfitVariant = 0;
    BaseOf(actor)->set_localScale({1, 0.8f, 1});
    ZGameObject* actorBody = Make(GameNames::ActorBodyChildName);
    actorBody->get_transform()->SetParent(actor->get_transform());
    ZGameObject* actorTrim = Make(GameNames::ActorTrimChildName);
    actorTrim->get_transform()->SetParent(actorBody->get_transform());
    AddSlots(actorBody);
    AddSlots(actorTrim);
    actor->get_gameObject()->AddComponent<ActorSkin>();
    // The skins dress in this frame, so hierarchy, slots and scale have to be complete before it.
    Frame();
    for (size_t i = 0; i < dressed.size(); ++i)
    {
        std::vector<std::string> body;
        for (int slot = 0; slot < 5; ++slot)
            body.push_back(SlotName(dressed[i].first, slot));
        EXPECT_EQ(body, cases[i].body) << "case " << i;
        EXPECT_EQ(SlotName(dressed[i].second, 0), cases[i].trim) << "case " << i;
    }
    // Slot 4 is looked at first; a body given fewer than five slots would show "-" in all of them.
    EXPECT_EQ(SlotName(actorBody, 4), "W1");
    EXPECT_EQ(SlotName(actorTrim, 0), "WV0");
    EXPECT_EQ(SlotName(actorBody, 1), "W3");
}

// Fills the two set-up lists by hand, lets one frame apply them and reads the actors back. Only
// side A has a tagged target, so actor b shows what happens when its side has none.
TEST_F(ActorTest, TheSetUpBehavioursWriteTypesAndAimsAndAnEmptyTargetListKeepsTheTarget)
{
    ActorController* a = MakeActor(0);
    ActorController* b = MakeActor(1);
    ZGameObject* previous = Make("PreviousTarget");
    // Given before the set-up runs, so that keeping it can be told apart from having no target.
    b->SetTarget(previous);
    ZGameObject* targetA = Make("TargetA", GameNames::TargetsSide0Tag);
    // Entries are managed objects, so they are allocated through the runtime like the arrays that
    // hold them.
    auto entry = [](ActorController* actor, int32_t value) {
        auto* e = static_cast<ActorAimEntry*>(AllocateManagedObject(&ActorAimEntry::s_ManagedClass));
        e->actor = actor;
        e->value = value;
        return e;
    };
    ActorAimSetup* aims = Make("Aims")->AddComponent<ActorAimSetup>();
    aims->entries = static_cast<ManagedArrayOf<ActorAimEntry*>*>(NewManagedArray(&ActorAimEntry::s_ManagedClass, 2));
    aims->entries->At<ActorAimEntry*>(0) = entry(a, 4);
    aims->entries->At<ActorAimEntry*>(1) = entry(b, 2);
    ActorTypeSetup* types = Make("Types")->AddComponent<ActorTypeSetup>();
    types->entries = static_cast<ManagedArrayOf<ActorValueEntry*>*>(NewManagedArray(&ActorValueEntry::s_ManagedClass, 2));
    auto* typeEntry = static_cast<ActorValueEntry*>(AllocateManagedObject(&ActorValueEntry::s_ManagedClass));
    typeEntry->actor = b;
    typeEntry->value = 5;
    // Index 0 stays null on purpose: type 5 reaches actor b only if the loop goes past the gap.
    types->entries->At<ActorValueEntry*>(1) = typeEntry;
    Frame();
    EXPECT_TRUE(a->aimsAtTarget);
    EXPECT_EQ(a->GetAimType(), 4);
    // Compared as plain Objects, because the target is a Transform here and a GameObject for actor
    // b below.
    EXPECT_EQ(a->target, static_cast<ZelkoEngine::Object*>(targetA->get_transform())) << "the first target of side A";
    EXPECT_EQ(b->GetAimType(), 2);
    EXPECT_EQ(b->target, static_cast<ZelkoEngine::Object*>(previous)) << "side B has no targets";
    EXPECT_EQ(b->GetActorType(), 5) << "an empty entry is skipped";
}

// Drives three zones by calling their handlers directly. The chaser picks among the balls that
// entered, the home zone places the actor back, and the alert zone keeps the actor alert while a
// ball is near.
TEST_F(ActorTest, TheChaserFollowsTheNearestBallTheFirstOnATieAndTheZonesSendItHomeAndEndTheAlert)
{
    ActorController* actor = MakeActor(0);
    actor->walkMode = 1;
    ZGameObject* zone = Make("ChaseZone");
    BallChaser* chaser = zone->AddComponent<BallChaser>();
    chaser->actor = actor;
    chaser->homeZone = Make("Home")->AddComponent<HomeZone>();
    ZGameObject* alertObject = Make("AlertZone");
    alertObject->get_transform()->SetParent(actor->get_transform());
    AlertZone* alert = alertObject->AddComponent<AlertZone>();
    // Each ball gets a collider because the zone handlers take the collider and not the object.
    auto ball = [this](const char* name, ZelkoEngine::Vector3 at) {
        ZGameObject* b = Make(name, GameNames::BallTag);
        AddComponentByName(*static_cast<::GameObject*>(b->GetNativePointer()), "SphereCollider", nullptr);
        b->get_transform()->set_position(at);
        return b;
    };
    // The first two balls are both 4 from the actor at the origin, which makes the tie; the third
    // is 1 away but counts only once it enters.
    ZGameObject* first = ball("First", {0, 0, 4});
    ZGameObject* second = ball("Second", {4, 0, 0});
    ZGameObject* nearer = ball("Nearer", {0, 0, -1});
    Frame();
    chaser->OnTriggerEnter(first->GetComponent<ZelkoEngine::Collider>());
    chaser->OnTriggerEnter(second->GetComponent<ZelkoEngine::Collider>());
    Frame();
    EXPECT_EQ(actor->followObject, first) << "equally near: the one that came first";
    EXPECT_TRUE(actor->followTarget);
    chaser->OnTriggerEnter(nearer->GetComponent<ZelkoEngine::Collider>());
    // The choice is made anew each frame, so a ball that enters later takes over when it is
    // closer.
    Frame();
    EXPECT_EQ(actor->followObject, nearer);
    // With the last ball gone from the zone, following must stop in the next frame.
    for (ZGameObject* b : {first, second, nearer})
        chaser->OnTriggerExit(b->GetComponent<ZelkoEngine::Collider>());
    Frame();
    EXPECT_FALSE(actor->followTarget);
    EXPECT_FALSE(actor->atHome) << "it walked";
    // The actor has had no collider so far, and the home zone's handler needs one to be told who
    // entered.
    AddComponentByName(*static_cast<::GameObject*>(actor->get_gameObject()->GetNativePointer()), "BoxCollider", nullptr);
    chaser->homeZone->OnTriggerEnter(actor->get_gameObject()->GetComponent<ZelkoEngine::Collider>());
    EXPECT_TRUE(actor->atHome);
    // The actor had walked along z after the balls, so 0 here shows that it was moved back and not
    // just marked as home.
    EXPECT_EQ(BaseOf(actor)->get_position().z, 0.0f) << "placed home";

    alert->OnTriggerEnter(first->GetComponent<ZelkoEngine::Collider>());
    alert->OnTriggerEnter(second->GetComponent<ZelkoEngine::Collider>());
    EXPECT_TRUE(actor->CanPushProps());
    // Two balls came in and one leaves, so the alert has to go on for the other.
    alert->OnTriggerExit(first->GetComponent<ZelkoEngine::Collider>());
    EXPECT_TRUE(actor->CanPushProps()) << "one ball is still near";
    // A destroyed ball sends no exit message, so counting enters and exits alone would keep the
    // alert on for good. The zone notices the loss in its next frame, not at once.
    Destroy(second);
    EXPECT_TRUE(actor->CanPushProps());
    Frame();
    EXPECT_FALSE(actor->CanPushProps()) << "the last ball went without leaving";
}

// Uses three balls for three questions: a opens the cooldown, b is refused and then accepted, and
// c is hit while the actor faces away.
TEST_F(ActorTest, AHitLaunchesOncePerCooldownAlongTheFacingAndAReversedHitPausesTheActorsCollisions)
{
    ActorController* actor = MakeActor(0);
    ActorHitResolver* resolver = AddHitTrigger(actor);
    StartLive({0});
    m_Spawner->SpawnMany(2, 0, 0, 0, 0);
    // One ball comes from StartLive and two from SpawnMany; the three lookups below need them all.
    ASSERT_EQ(m_Spawner->GetBallCount(), 3);
    ZGameObject* a = m_Spawner->balls->Get(0);
    ZGameObject* b = m_Spawner->balls->Get(1);
    ZGameObject* c = m_Spawner->balls->Get(2);
    // Apart, so that the physics step moves them only by their launches.
    a->get_transform()->set_position({-3, 1, -9});
    c->get_transform()->set_position({3, 1, -9});
    Frame();
    // Type 0's force 600 and side A's 13 %: 678, or 13.56 a second on the ball.
    EXPECT_NEAR(Enter(resolver, a).z, 13.56f, 0.05f);
    RunFor(0.2f);
    // 0.2 s after the first hit the trigger still refuses, and it does so for another ball too:
    // the cooldown belongs to the trigger.
    EXPECT_NEAR(Enter(resolver, b).z, 0.0f, 1e-4f) << "within 0.4 s of the first";
    RunFor(0.25f);
    // This is 0.45 s after the accepted hit but only 0.25 s after the refused one, so a refused
    // hit does not start the 0.4 s again.
    EXPECT_NEAR(Enter(resolver, b).z, 13.56f, 0.05f) << "after the cooldown";

    // Turned away from its aim: the ball goes against the trigger's facing, and the actor's
    // collider ignores it for 1.5 s.
    RunFor(0.5f);
    // Turning the base turns the trigger, its child, so its forward direction now points to -z.
    BaseOf(actor)->set_localEulerDegrees({0.0f, 180.0f, 0.0f});
    EXPECT_NEAR(Enter(resolver, c).z, 13.56f, 0.05f) << "the trigger faces -z: reversed";
    ::Collider* actorCollider = static_cast<::GameObject*>(actor->get_gameObject()->GetNativePointer())->QueryComponent<::Collider>();
    ::Collider* ballCollider = static_cast<::GameObject*>(c->GetNativePointer())->QueryComponent<::Collider>();
    // The pause holds for this pair of colliders and is checked just before its end, at 1.4 s, and
    // just after it, at 1.6 s.
    EXPECT_TRUE(actorCollider->IsIgnoringCollision(*ballCollider));
    RunFor(1.4f);
    EXPECT_TRUE(actorCollider->IsIgnoringCollision(*ballCollider));
    RunFor(0.2f);
    EXPECT_FALSE(actorCollider->IsIgnoringCollision(*ballCollider)) << "1.5 s";
    // Ball a was hit while the actor faced its aim, so its pair with the actor was never put on
    // pause.
    EXPECT_FALSE(actorCollider->IsIgnoringCollision(*static_cast<::GameObject*>(a->GetNativePointer())->QueryComponent<::Collider>()))
        << "a facing hit pauses nothing";
}

// Gives one ball a state, sends it into a fresh actor's trigger and compares both sides
// afterwards. What the ball carries is handed over first; what the actor gives is written to the
// ball after that.
TEST_F(ActorTest, TheBallsStateReachesTheActorEvenWhenBusyAndTheActorMayGiveTheBallANewOne)
{
    struct Case
    {
        const char* what;
        void (BallBody::*give)(); // the ball's state, null for the normal state
        bool busy;                     // the actor celebrates
        bool givesState1, givesState2;
        bool launched;
        int32_t actorState, actorMode, ballState;
    };
    // A raising ball ends at 0 on a plain actor but at 1 on a thrower, whose own gift comes last.
    // A busy actor still takes the mode, as 5 leads to mode 3, but keeps celebrating and does not
    // launch.
    const Case cases[] = {
        {"a stunning ball", &BallBody::SetState3, false, false, false, true, ActorController::kStunned, 0, 3},
        {"a raising ball ends normal", &BallBody::SetState4, false, false, false, true, ActorController::kIdle, 1, 0},
        {"a raising ball on a thrower", &BallBody::SetState4, false, true, false, true, ActorController::kIdle, 1, 1},
        {"a lowering ball on a busy actor", &BallBody::SetState5, true, false, false, false, ActorController::kCelebrating, 3, 0},
        {"a slowing ball on a busy actor", &BallBody::SetState2, true, false, false, false, ActorController::kCelebrating, 0, 2},
        {"a normal ball on a slower", nullptr, false, false, true, true, ActorController::kIdle, 0, 2},
    };
    std::vector<std::pair<ActorController*, ActorHitResolver*>> hitters;
    for (const Case& c : cases)
    {
        ActorController* actor = MakeActor(0);
        actor->givesState1 = c.givesState1;
        actor->givesState2 = c.givesState2;
        actor->modeEffect = ModeEffect();
        // One trigger a row, so the cooldown of an earlier row cannot swallow a later hit.
        hitters.push_back({actor, AddHitTrigger(actor)});
    }
    StartLive({0});
    ZGameObject* ball = m_Spawner->GetFirstBall();
    BallBody* body = ball->GetComponent<BallBody>();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        ActorController* actor = hitters[i].first;
        if (c.busy)
            actor->Celebrate();
        // The ball is shared by the rows and may still carry the state of the one before, so it is
        // cleared first.
        body->SetNormalState();
        if (c.give != nullptr)
            (body->*c.give)();
        const float launch = Enter(hitters[i].second, ball).z;
        // A launch here is worth well over 10 and a refused one 0, so 1 separates them without
        // depending on the exact force.
        EXPECT_EQ(launch > 1.0f, c.launched) << c.what;
        EXPECT_EQ(actor->GetState(), c.actorState) << c.what;
        EXPECT_EQ(actor->GetMode(), c.actorMode) << c.what;
        EXPECT_EQ(body->GetState(), c.ballState) << c.what;
    }
}
}

namespace
{
// Places targets on three different sides of the ball, so the direction of the launch tells which
// target was chosen. An actor's own target goes before the tagged ones, and otherwise the tag of
// its side decides.
TEST_F(ActorTest, AnAimingActorLaunchesTowardItsTargetOrTheFirstOfItsSidesTargetsWithinItsSpread)
{
    // The ball waits at (0, 1, -9): the targets stand 10 to its right, 10 to its left and ahead.
    ZGameObject* own = Make("OwnTarget");
    // It stands 4 higher than the ball, yet the launch is expected to stay level, so the height of
    // a target must not count.
    own->get_transform()->set_position({10, 5, -9});
    Make("TargetOfA", GameNames::TargetsSide0Tag)->get_transform()->set_position({-10, 1, -9});
    Make("TargetOfB", GameNames::TargetsSide1Tag)->get_transform()->set_position({0, 1, 1});
    struct Case
    {
        const char* what;
        int32_t side;
        bool ownTarget;
        ZelkoEngine::Vector3 direction;
    };
    const Case cases[] = {
        {"its own target", 0, true, {1, 0, 0}},
        {"side A's first target", 0, false, {-1, 0, 0}},
        {"side B's first target", 1, false, {0, 0, 1}},
    };
    std::vector<ActorHitResolver*> resolvers;
    for (const Case& c : cases)
    {
        ActorController* actor = MakeActor(c.side);
        actor->aimsAtTarget = true;
        actor->aimType = 5; // a spread of 0.2 on each axis
        if (c.ownTarget)
            actor->SetTarget(own);
        resolvers.push_back(AddHitTrigger(actor));
    }
    StartLive({0});
    // The tolerance below rests on this spread: 0.2 to the side at a distance of 10 turns a speed
    // of 13.56 by about 0.27, just inside 0.3.
    ASSERT_EQ(ActorTypeTable::GetAimSpread(5), 0.2f);
    ZGameObject* ball = m_Spawner->GetFirstBall();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // Put back for each row, because the expected directions are reckoned from this point.
        ball->get_transform()->set_position({0, 1, -9});
        const ZelkoEngine::Vector3 v = Enter(resolvers[i], ball);
        // Type 0's force with side A's 13 % (678) or side B's 7 % (642), over 50.
        const float speed = cases[i].side == 0 ? 13.56f : 12.84f;
        EXPECT_NEAR(v.x, cases[i].direction.x * speed, 0.3f) << cases[i].what;
        EXPECT_NEAR(v.z, cases[i].direction.z * speed, 0.3f) << cases[i].what;
        EXPECT_NEAR(v.y, 0.0f, 1e-4f) << "level: " << cases[i].what;
        // The spread may turn the launch but not change its strength, so the length is held to a
        // tighter limit than the parts.
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), speed, 0.05f) << cases[i].what;
    }
}
}

namespace
{
// Follows a swing from the ball's approach through a hit to its end. The percentages for side and
// swing are added before they are applied: 600 times 1.53 is 918, while multiplying them one after
// the other would give about 949.
TEST_F(ActorTest, ABallNearAnIdleActorSwingsItsBaseOnceAndAHitDuringTheSwingGainsTheSwingsForce)
{
    ActorController* actor = MakeActor(0);
    ActorHitResolver* resolver = AddHitTrigger(actor);
    ZGameObject* near = Make("SwingTrigger");
    near->get_transform()->SetParent(actor->get_transform());
    // The trigger hangs below the actor, which is how it finds the actor and the base to swing.
    SwingTrigger* swing = near->AddComponent<SwingTrigger>();
    ActorController* busy = MakeActor(0);
    ZGameObject* busyNear = Make("SwingTrigger");
    busyNear->get_transform()->SetParent(busy->get_transform());
    SwingTrigger* busySwing = busyNear->AddComponent<SwingTrigger>();
    StartLive({0});
    ZGameObject* ball = m_Spawner->GetFirstBall();
    ZelkoEngine::Collider* ballCollider = ball->GetComponent<ZelkoEngine::Collider>();
    SwingBase* base = BaseOf(actor)->GetComponent<SwingBase>();

    // A second actor is used for the refusal, so the first one's swing starts from an untouched
    // state.
    busy->Celebrate();
    busySwing->OnTriggerEnter(ballCollider);
    EXPECT_FALSE(BaseOf(busy)->GetComponent<SwingBase>()->IsSwinging()) << "a busy actor does not swing";

    swing->OnTriggerEnter(ballCollider);
    EXPECT_TRUE(base->IsSwinging());
    ::Collider* actorCollider = static_cast<::GameObject*>(actor->get_gameObject()->GetNativePointer())->QueryComponent<::Collider>();
    ::Collider* native = static_cast<::GameObject*>(ball->GetNativePointer())->QueryComponent<::Collider>();
    // The ball must be let through while the base turns, or the turning body would knock it away
    // before the hit.
    EXPECT_TRUE(actorCollider->IsIgnoringCollision(*native)) << "the ball passes the swinging actor";
    // 600 with side A's 13 % and the swing's 40 %: 918, or 18.36 a second on the ball.
    EXPECT_NEAR(Enter(resolver, ball).z, 18.36f, 0.05f);
    // Longer than the turn of 0.2 s, so its completion message has arrived and the base is back in
    // place.
    RunFor(0.3f);
    EXPECT_FALSE(base->IsSwinging()) << "one turn of 0.2 s";
    // Together with the 0.3 s before, this makes 0.5 s since the hit, past the trigger's cooldown
    // of 0.4 s.
    RunFor(0.2f);
    EXPECT_NEAR(Enter(resolver, ball).z, 13.56f, 0.05f) << "no swing, no swing term";
}
}

namespace
{
// Covers the other way a state is passed on, by collision with the actor's body and not through
// the hit trigger. States 1 to 3 stay on the ball, while 4 and 5 are used up and leave it normal.
TEST_F(ActorTest, ABallThatRunsIntoAnActorPassesItsStateAndStatesFourAndFiveEndThere)
{
    struct Case
    {
        void (BallBody::*give)();
        int32_t actorState, actorMode, ballState;
    };
    // The last row sends a normal ball, which must change nothing on either side.
    const Case cases[] = {
        {&BallBody::SetState1, ActorController::kThrown, 0, 1},  {&BallBody::SetState2, ActorController::kSlowed, 0, 2},
        {&BallBody::SetState3, ActorController::kStunned, 0, 3}, {&BallBody::SetState4, ActorController::kIdle, 1, 0},
        {&BallBody::SetState5, ActorController::kIdle, 3, 0},    {&BallBody::SetNormalState, ActorController::kIdle, 0, 0},
    };
    std::vector<ActorController*> actors;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // A fresh actor for each row, since a thrown or stunned one would be busy for the next.
        actors.push_back(MakeActor(0));
        actors.back()->modeEffect = ModeEffect();
    }
    StartLive({0});
    ZGameObject* ball = m_Spawner->GetFirstBall();
    BallBody* body = ball->GetComponent<BallBody>();
    size_t i = 0;
    for (const Case& c : cases)
    {
        (body->*c.give)();
        // The index moves on here, so the number printed by a failed check counts the rows from 1.
        ActorController* actor = actors[i++];
        // The contact is handed to the actor as a message, so no physics step is needed to bring
        // the two together.
        GameplayTestSupport::SendCollisionEnter(actor->get_gameObject(), ball, {0, 0, 2}, {0, 0, 1});
        EXPECT_EQ(actor->GetState(), c.actorState) << i;
        EXPECT_EQ(actor->GetMode(), c.actorMode) << i;
        EXPECT_EQ(body->GetState(), c.ballState) << i;
    }
    // Only an object of the ball's name counts, whatever it carries.
    ActorController* other = MakeActor(0);
    // Lets the new actor start before the message reaches it.
    Frame();
    ZGameObject* crate = Make("Crate");
    AddComponentsByName(*static_cast<::GameObject*>(crate->GetNativePointer()), "Rigidbody", "BoxCollider", nullptr);
    // The crate carries state 1, which would throw the actor if it were taken for a ball; staying
    // idle proves that the name decides.
    crate->AddComponent<BallBody>()->state = 1;
    GameplayTestSupport::SendCollisionEnter(other->get_gameObject(), crate, {0, 0, 2}, {0, 0, 1});
    EXPECT_EQ(other->GetState(), ActorController::kIdle);
}
}
