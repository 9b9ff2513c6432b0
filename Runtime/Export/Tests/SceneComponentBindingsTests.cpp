// The scene components scripts drive before their subsystems render or simulate anything: the
// light's clamped values, the renderer's switch and material slots (its own instances on read),
// the particle system's play, stop and main-module setters, and the legacy animation's states.
// Each is driven through the managed classes the game's scripts call.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/Support/LegacyClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Gets the managed wrapper of an engine object, making one if there is none yet. The cast is
// unchecked, so Managed has to be the managed class that fits the object's native type.
template<class Managed>
Managed* Wrap(Object* object)
{
    return reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(object));
}

// Makes a managed string from null-terminated text; strlen reads the pointer, so it must not be
// null.
ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

// Registers the internal calls and owns what the tests create. Objects made through Make and Asset
// are recorded by themselves; one that comes about in another way has to be added to m_Objects by
// the test.
class SceneComponentBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllInternalCalls(); }
    // An ID whose object is already gone, destroyed by a test or along with its parent, resolves
    // to null and is skipped. A kept pointer would dangle in that case.
    void TearDown() override
    {
        // By instance ID, newest first: a child goes with its parent.
        for (auto id = m_Objects.rbegin(); id != m_Objects.rend(); ++id)
            if (Object* object = Object::IDToPointer(*id))
                DestroyObjectImmediately(object);
    }
    GameObject* Make(const char* name, const char* component)
    {
        // The null pointer ends the variable list of component names. The object is created
        // active, which makes a particle system on it play at once.
        GameObject* object = CreateGameObject(name, true, "Transform", component, nullptr);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    template<class T>
    T* Asset(const char* name)
    {
        // An asset belongs to no game object, so nothing else in the fixture would take it along;
        // its own ID is recorded for TearDown.
        T* asset = CreateObject<T>();
        asset->SetName(name);
        m_Objects.push_back(asset->GetInstanceID());
        return asset;
    }

    // Kept in order of creation, which TearDown relies on when it walks the list backwards.
    std::vector<InstanceID> m_Objects;
};

TEST_F(SceneComponentBindingsTest, TheLightKeepsWhatScriptsSetWithinItsLimits)
{
    Light* light = Make("Lamp", "Light")->QueryComponent<Light>();
    auto* managed = Wrap<ZelkoEngine::Light>(light);
    // The colour is read back once through the managed getter and once from the native light, so
    // an error that cancels out between setter and getter would still show.
    managed->set_color(ZelkoEngine::Color{1.0f, 0.5f, 0.25f, 1.0f});
    const ZelkoEngine::Color back = managed->get_color();
    EXPECT_EQ(back.g, 0.5f);
    EXPECT_EQ(light->GetColor().b, 0.25f);
    // Intensity and range share one rule: -1 becomes 0, and so does NaN. NaN needs its own row
    // because every ordered comparison with it is false, so a clamp can let it through.
    const struct
    {
        float set;
        float kept;
    } cases[] = {{2.5f, 2.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& c : cases)
    {
        managed->set_intensity(c.set);
        managed->set_range(c.set);
        EXPECT_EQ(light->GetIntensity(), c.kept) << c.set;
        EXPECT_EQ(light->GetRange(), c.kept) << c.set;
    }
    managed->set_enabled(false);
    EXPECT_FALSE(light->GetEnabled());
}

TEST_F(SceneComponentBindingsTest, RenderersHandOutTheirOwnMaterialInstancesAndTakeWholeArrays)
{
    Renderer* renderer = Make("Body", "MeshRenderer")->QueryComponent<Renderer>();
    Material* shared = Asset<Material>("Skin");
    Material* other = Asset<Material>("Trim");
    // Two slots, of which only slot 0 is filled, so that the array read below has both a material
    // and a gap.
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(shared, 0);
    auto* managed = Wrap<ZelkoEngine::Renderer>(renderer);

    // This read changes the renderer: the shared material in slot 0 is replaced by a copy made for
    // this renderer. The native slot is looked at only afterwards for that reason.
    ManagedArrayOf<ZelkoEngine::Material*>* materials = managed->get_materials();
    ASSERT_EQ(materials->length, 2);
    EXPECT_EQ(materials->At<ZelkoEngine::Material*>(1), nullptr) << "an empty slot stays empty";
    Material* instance = renderer->GetMaterial(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, shared) << "the slot now holds the renderer's own copy";
    EXPECT_STREQ(instance->GetName(), "Skin (Instance)");
    // The copy was made by the getter and not by Asset, so it is added by hand for TearDown to
    // destroy.
    m_Objects.push_back(instance->GetInstanceID());
    EXPECT_EQ(managed->get_materials()->At<ZelkoEngine::Material*>(0), materials->At<ZelkoEngine::Material*>(0))
        << "a second read copies nothing again";

    // Five entries for a renderer with two slots: the setter has to resize as well as assign. Even
    // indices get "Trim" and odd ones "Skin", so slots 0 and 3 below tell the two apart.
    auto* replacement = static_cast<ManagedArrayOf<ZelkoEngine::Material*>*>(
        NewManagedArray(&ZelkoEngine::Material::s_ManagedClass, 5));
    for (int32_t i = 0; i < 5; ++i)
        replacement->At<ZelkoEngine::Material*>(i) = Wrap<ZelkoEngine::Material>(i % 2 == 0 ? other : shared);
    managed->set_materials(replacement);
    ASSERT_EQ(renderer->GetMaterialCount(), 5);
    EXPECT_EQ(renderer->GetMaterial(0), other);
    EXPECT_EQ(renderer->GetMaterial(3), shared);
    // The null array has to be refused before the slot count is touched; the count of 5 afterwards
    // shows that it was.
    EXPECT_NE(RaisedBy([&] { managed->set_materials(nullptr); }).find("ArgumentNullException"), std::string::npos);
    EXPECT_EQ(renderer->GetMaterialCount(), 5) << "a refused array changes nothing";

    TrailRenderer* trail = Make("Marker", "TrailRenderer")->QueryComponent<TrailRenderer>();
    auto* managedTrail = Wrap<ZelkoEngine::TrailRenderer>(trail);
    EXPECT_TRUE(managedTrail->get_enabled());
    managedTrail->set_enabled(false);
    EXPECT_FALSE(trail->GetEnabled());
}

TEST_F(SceneComponentBindingsTest, ATextureOffsetKeepsTheScaleOfItsPropertyAndOnlyThatProperty)
{
    Material* material = Asset<Material>("Water");
    auto* managed = Wrap<ZelkoEngine::Material>(material);
    const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
    const FastPropertyName detail(FastPropertyName::Make("_Detail"));
    // The offset lives in a companion vector named after the texture property with "_ST" added: x
    // and y hold the scale, z and w the offset.
    const FastPropertyName mainTexST(FastPropertyName::Make("_MainTex_ST"));
    EXPECT_EQ(material->GetTextureOffset(mainTex).x, 0.0f) << "no offset before one is set";

    // Taken before the call, since only an increase matters here and not the count's absolute
    // value.
    const int changes = material->GetChangeCount();
    managed->SetTextureOffset(Text("_MainTex"), ZelkoEngine::Vector2{0.25f, -3.0f});
    EXPECT_GT(material->GetChangeCount(), changes);
    const Vector4f* st = material->GetPropertySheet()->FindVector(mainTexST);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->x, 1.0f) << "a first offset comes with the unit scale";
    EXPECT_EQ(st->y, 1.0f);
    EXPECT_EQ(st->z, 0.25f);
    EXPECT_EQ(st->w, -3.0f);

    // A scale set beside it survives the next offset.
    material->EnsurePropertySheet().SetVector(mainTexST, Vector4f(2.0f, 4.0f, 0.25f, -3.0f), 0);
    managed->SetTextureOffset(Text("_MainTex"), ZelkoEngine::Vector2{7.0f, 8.0f});
    // Looked up afresh instead of reusing the earlier pointer, because the sheet has been written
    // to twice since then.
    st = material->GetPropertySheet()->FindVector(mainTexST);
    EXPECT_EQ(st->x, 2.0f);
    EXPECT_EQ(st->y, 4.0f);
    EXPECT_EQ(material->GetTextureOffset(mainTex).x, 7.0f);
    EXPECT_EQ(material->GetTextureOffset(mainTex).y, 8.0f);
    EXPECT_EQ(material->GetTextureOffset(detail).x, 0.0f) << "another property is not moved";
}

TEST_F(SceneComponentBindingsTest, ParticleSystemsPlayAndStopWithTheirChildrenAndKeepTheMainModule)
{
    GameObject* root = Make("Effect", "ParticleSystem");
    GameObject* child = Make("Sparks", "ParticleSystem");
    // The child is made after its parent, so the backward walk in TearDown destroys it first.
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    ParticleSystem* system = root->QueryComponent<ParticleSystem>();
    ParticleSystem* childSystem = child->QueryComponent<ParticleSystem>();
    auto* managed = Wrap<ZelkoEngine::ParticleSystem>(system);

    managed->Play();
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_TRUE(childSystem->IsPlaying()) << "a plain play plays the children too";
    managed->Stop();
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_FALSE(childSystem->IsPlaying());
    EXPECT_EQ(system->GetLastStopBehavior(), ParticleSystem::kStopEmitting) << "the plain stop lets the particles finish";
    // With false only the system itself plays; the child, stopped just above, has to stay stopped.
    managed->Play(false);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_FALSE(childSystem->IsPlaying());

    // The module is a small value that refers to its system, so setters called on this local copy
    // change the system itself.
    ZelkoEngine::ParticleSystem::MainModule main = managed->get_main();
    main.set_startSpeedMultiplier(3.5f);
    main.set_startSizeMultiplier(-2.0f);
    EXPECT_EQ(system->GetStartSpeedMultiplier(), 3.5f);
    EXPECT_EQ(system->GetStartSizeMultiplier(), 0.0f) << "a start size is never negative";
    // NaN is treated differently from a value out of range: the size of -2 above was clamped to 0,
    // while here the earlier 3.5 stays.
    main.set_startSpeedMultiplier(NAN);
    EXPECT_EQ(system->GetStartSpeedMultiplier(), 3.5f) << "a non-finite value is refused";
    main.set_startColor(ZelkoEngine::Color{0.2f, 0.4f, 0.6f, 1.0f});
    const MinMaxGradient& colour = system->GetStartColor();
    // State 0 is the single-colour mode. The minimum colour keeps its white default, which is why
    // its red is 1 and not the 0.2 just set.
    EXPECT_EQ(colour.minMaxState, 0);
    EXPECT_EQ(colour.maxColor.g, 0.4f);
    EXPECT_EQ(colour.minColor.r, 1.0f) << "a single colour sets the maximum colour only";
    EXPECT_EQ(colour.minColor.a, 1.0f);

    // A module a script made itself has no system: each of its calls says where to get one.
    ZelkoEngine::ParticleSystem::MainModule own{nullptr};
    // Compared as a whole text: the class is not an argument exception, so RaisedBy adds no
    // parameter name.
    const std::string told = "NullReferenceException: Do not create your own module instances, get them from a ParticleSystem instance";
    EXPECT_EQ(RaisedBy([&] { own.set_startSpeedMultiplier(1.0f); }), told);
    EXPECT_EQ(RaisedBy([&] { own.set_startSizeMultiplier(1.0f); }), told);
    EXPECT_EQ(RaisedBy([&] { own.set_startColor(ZelkoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}); }), told);
}

// Gives each test a stopped system with known start values: position (1, 2, 3), lifetime 2, speed
// 4, size 0.5, opaque red and no emission over time. The expected numbers in the tests come from
// these, so a change here has to be followed through all of them.
class ParticleEmissionTest : public SceneComponentBindingsTest
{
protected:
    void SetUp() override
    {
        // The base registers the internal calls, which have to be there before a test calls
        // anything through the managed wrapper.
        SceneComponentBindingsTest::SetUp();
        GameObject* object = Make("Sparks", "ParticleSystem");
        object->GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        system = object->QueryComponent<ParticleSystem>();
        system->SetStartLifetime(2.0f);
        system->SetStartSpeedMultiplier(4.0f);
        system->SetStartSizeMultiplier(0.5f);
        MinMaxGradient colour;
        colour.maxColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
        system->SetStartColor(colour);
        system->SetRateOverTime(0.0f);
        // It played on awake as it woke on an active object: back to a stopped system that the
        // frame end took off its list.
        system->Stop(false);
        // A step of zero seconds does the frame-end bookkeeping without letting any time pass.
        ParticleSystem::StepAll(0.0f);
        managed = Wrap<ZelkoEngine::ParticleSystem>(system);
    }
    static float Length(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

    // Neither pointer owns anything: the game object is recorded in m_Objects and takes its
    // component with it.
    ParticleSystem* system = nullptr;
    ZelkoEngine::ParticleSystem* managed = nullptr;
};

TEST_F(ParticleEmissionTest, EachFormOfEmitMakesItsParticlesFromTheStartValuesOrFromWhatTheScriptGives)
{
    // In world space the particles start at the system's position (the shape's own placement is
    // tested with the particle system).
    system->GetModules().shape.enabled = false;
    // Positions are compared in world space, so a particle's y of 2 is the y given to the
    // transform in SetUp.
    system->GetSettings().moveWithTransform = kSimulationSpaceWorld;
    managed->Emit(3);
    ASSERT_EQ(system->GetParticleCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const ParticleSystemParticle& p = system->GetParticle(i);
        EXPECT_EQ(p.position.y, 2.0f) << "from the system's position";
        // Only the length is checked, with a tolerance, since the direction of the velocity is not
        // what this test fixes.
        EXPECT_NEAR(Length(p.velocity), 4.0f, 1e-4f) << "at the start speed";
        EXPECT_EQ(p.startSize.z, 0.5f);
        EXPECT_EQ(p.color, ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(p.remainingLifetime, 2.0f);
        EXPECT_EQ(p.startLifetime, 2.0f);
    }
    EXPECT_NE(system->GetParticle(0).randomSeed, system->GetParticle(1).randomSeed);
    managed->Emit(0);
    managed->Emit(-4);
    EXPECT_EQ(system->GetParticleCount(), 3) << "no particle for a count below 1";

    // The arguments are position, velocity, size, lifetime and colour, in that order: 1.5 is the
    // size and 0.75 the lifetime.
    managed->Emit(ZelkoEngine::Vector3{9, 8, 7}, ZelkoEngine::Vector3{0, 1, 0}, 1.5f, 0.75f, ZelkoEngine::Color32{1, 2, 3, 4});
    // The reference points into the system's particle storage, so it is read completely before the
    // next emission adds to it.
    const ParticleSystemParticle& single = system->GetParticle(3);
    EXPECT_EQ(single.randomSeed, 5u) << "every particle of the single form has seed 5";
    EXPECT_EQ(single.position.x, 9.0f);
    EXPECT_EQ(single.velocity.y, 1.0f);
    EXPECT_EQ(single.startSize.y, 1.5f);
    EXPECT_EQ(single.remainingLifetime, 0.75f);
    EXPECT_EQ(single.startLifetime, 0.75f);
    EXPECT_EQ(single.color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(single.rotation.x, 0.0f);

    ZelkoEngine::ParticleSystem::Particle turned = {};
    // 180 degrees times 0.017453292 is about 3.14159, the value the record is expected to hold.
    turned.set_rotation3D(ZelkoEngine::Vector3{180.0f, 90.0f, 0.0f});
    turned.set_angularVelocity3D(ZelkoEngine::Vector3{0.0f, 0.0f, -360.0f});
    EXPECT_FLOAT_EQ(turned.m_Rotation.x, 180.0f * 0.017453292f) << "degrees in, radians kept";
    EXPECT_FLOAT_EQ(turned.m_AngularVelocity.z, -360.0f * 0.017453292f);

    ZelkoEngine::ParticleSystem::EmitParams params = {};
    // The setters store a value and flag it as given, while a direct write to the particle record
    // leaves its flag unset. So velocity -2 and lifetime 9 apply, but size stays at 0.5 and
    // position at the system's z of 3.
    params.set_velocity(ZelkoEngine::Vector3{0, 0, -2});
    params.set_startLifetime(9.0f);
    params.m_Particle.m_StartSize = ZelkoEngine::Vector3{7, 7, 7}; // not flagged: the system's size stays
    managed->Emit(params, 2);
    ASSERT_EQ(system->GetParticleCount(), 6);
    for (int32_t i = 4; i < 6; ++i)
    {
        const ParticleSystemParticle& p = system->GetParticle(i);
        EXPECT_EQ(p.velocity.z, -2.0f);
        EXPECT_EQ(p.remainingLifetime, 9.0f);
        EXPECT_EQ(p.startSize.x, 0.5f);
        EXPECT_EQ(p.position.z, 3.0f);
    }

    // Six particles are live, so of the five requested only one fits under the maximum of 7.
    system->SetMaxParticles(7);
    managed->Emit(5);
    EXPECT_EQ(system->GetParticleCount(), 7) << "emissions beyond the maximum are dropped";
}

TEST_F(ParticleEmissionTest, TheManagedRecordsReachTheEngineWordForWord)
{
    // The fields get distinct values, so a field that is shifted between the managed and the
    // native record shows up as a wrong number. The rest stays zero.
    ZelkoEngine::ParticleSystem::Particle whole = {};
    whole.m_AnimatedVelocity = ZelkoEngine::Vector3{1, 2, 3};
    whole.m_AxisOfRotation = ZelkoEngine::Vector3{0, 1, 0};
    whole.set_startSize(1.0f);
    whole.m_Lifetime = whole.m_StartLifetime = 2.0f;
    whole.m_RandomSeed = 42;
    managed->Emit(whole);
    ASSERT_EQ(system->GetParticleCount(), 1);
    EXPECT_EQ(system->GetParticle(0).animatedVelocity, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(system->GetParticle(0).axisOfRotation, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(system->GetParticle(0).randomSeed, 42u);

    // The flags keep their places: the axis flag third, the shape flag last.
    ZelkoEngine::ParticleSystem::EmitParams params = {};
    params.m_Particle = whole;
    // The flags are written directly instead of through setters, so this checks that each one
    // lands at the place where the engine reads it.
    params.m_AxisOfRotationSet = true;
    params.m_ApplyShapeToPosition = true;
    managed->Emit(params, 1);
    // The record in the parameters carries seed 42, yet without its flag the system chooses a seed
    // of its own.
    ASSERT_EQ(system->GetParticleCount(), 2);
    EXPECT_EQ(system->GetParticle(1).axisOfRotation, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NE(system->GetParticle(1).randomSeed, 42u) << "the seed is not flagged";
}

TEST_F(ParticleEmissionTest, AStartColourInAGradientModeColoursParticlesFromItsGradients)
{
    // Allocation alone runs no constructor, so Ctor is called by hand; the native gradient is
    // reached through m_Ptr afterwards.
    ZelkoEngine::Gradient* green = static_cast<ZelkoEngine::Gradient*>(AllocateManagedObject(&ZelkoEngine::Gradient::s_ManagedClass));
    green->Ctor();
    ::Gradient& keys = *static_cast<::Gradient*>(green->m_Ptr);
    // The first key is opaque green and the second half-transparent blue, so a gradient read at a
    // wrong time would not give pure green.
    keys.keys[0] = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    keys.keys[1] = ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f);

    // The managed main module passes its colour ranges by reference through this call.
    static ManagedInternalCall<void(ManagedObject*, ZelkoEngine::ParticleSystem::MinMaxGradient*)> setStartColor(
        "ZelkoEngine.ParticleSystem/MainModule::SetStartColor(ZelkoEngine.ParticleSystem,ZelkoEngine.ParticleSystem/MinMaxGradient&)");
    // Built from yellow and then switched to gradient mode. The system's green component stays at
    // the 0 of the fixture's red, where a copied colour would have made it 1.
    ZelkoEngine::ParticleSystem::MinMaxGradient range = ZelkoEngine::ParticleSystem::MinMaxGradient::FromColor(ZelkoEngine::Color{1.0f, 1.0f, 0.0f, 1.0f});
    range.m_Mode = 1;
    range.m_GradientMax = green;
    setStartColor(managed, &range);
    EXPECT_EQ(system->GetStartColor().minMaxState, 1);
    ASSERT_NE(system->GetStartColor().maxGradient, nullptr);
    EXPECT_EQ(system->GetStartColor().maxColor.g, 0.0f) << "a gradient mode copies no colour";
    managed->Emit(2);
    ASSERT_EQ(system->GetParticleCount(), 2);
    EXPECT_EQ(system->GetParticle(1).color, ColorRGBA32(0, 255, 0, 255)) << "the gradient at time 0";

    // Two gradients of which the script gives none: both are the default white gradient.
    range.m_Mode = 3;
    // The mode is now 3, with no gradient on either side, so the green one from the previous call
    // must not linger in the system.
    range.m_GradientMax = nullptr;
    setStartColor(managed, &range);
    ASSERT_NE(system->GetStartColor().minGradient, nullptr);
    EXPECT_EQ(system->GetStartColor().maxGradient->keys[0].g, 1.0f);
    managed->Emit(1);
    EXPECT_EQ(system->GetParticle(2).color, ColorRGBA32(255, 255, 255, 255));
    // The finaliser is run by hand here, so the collector is told not to run it again on the same
    // object.
    green->Finalize();
    SuppressManagedFinalizer(green);
}

TEST_F(ParticleEmissionTest, ModuleSwitchesAndCurveScalarsFollowTheSetterRules)
{
    ParticleSystemModuleSet& modules = system->GetModules();
    // Counts over the whole set, so a module that is wrongly on by default is noticed even though
    // only three are named below.
    int enabledCount = 0;
    modules.ForEachInModuleSetOrder([&](const ParticleSystemModule& module) { enabledCount += module.enabled ? 1 : 0; });
    EXPECT_EQ(enabledCount, 3);
    EXPECT_TRUE(modules.initial.enabled && modules.shape.enabled && modules.emission.enabled);

    const VelocityModulePropertyBindings velocity;
    // Index 0 is the module's switch, written as a float. The magnitude decides: 0.0005 counts as
    // off and -0.002 as on, so the limit lies between them and the sign has no effect.
    velocity.SetFloat(*system, 0, 0.0005f);
    EXPECT_FALSE(modules.velocity.enabled);
    velocity.SetFloat(*system, 0, -0.002f);
    EXPECT_TRUE(modules.velocity.enabled);
    EXPECT_EQ(velocity.GetFloat(*system, 0), 1.0f);
    EXPECT_EQ(velocity.GetFloat(*system, 40), 0.0f) << "an index the class does not know";
    // Zero would turn the module off if an unknown index fell through to the switch; it has to
    // stay on.
    velocity.SetFloat(*system, 40, 0.0f);
    EXPECT_TRUE(modules.velocity.enabled);

    // Curve scalars: stored, refitted, clamped to the field's range; minimums are not reordered.
    ParticlePropertySetters::SetCurveScalar(*system, modules.initial.startRotation, 2000.0f, &MinMaxCurve::ClampRotationScalars);
    // 2000 lies above the rotation limit and is cut to 1745.3292, which is 100000 times the degree
    // factor 0.017453292.
    EXPECT_EQ(modules.initial.startRotation.scalar, 1745.3292f);
    ParticlePropertySetters::SetCurveScalar(*system, modules.initial.startSize, -3.0f, &MinMaxCurve::ClampScalars);
    EXPECT_EQ(system->GetStartSizeMultiplier(), 0.0f);
    // The signed clamp keeps negative values and limits their size, unlike the plain one above,
    // which turned -3 into 0.
    ParticlePropertySetters::SetCurveScalar(*system, modules.initial.startSpeed, -250000.0f, &MinMaxCurve::ClampScalarsSigned);
    EXPECT_EQ(system->GetStartSpeedMultiplier(), -100000.0f);
    MinMaxCurve& lifetime = modules.initial.startLifetime;
    lifetime.Reset(kMinMaxCurveTwoConstants, 2.0f);
    // The minimum of 3 ends up above the maximum of 2, and both are kept as they are.
    ParticlePropertySetters::SetCurveMinScalar(*system, lifetime, 3.0f, &MinMaxCurve::ClampScalars);
    EXPECT_EQ(lifetime.minScalar, 3.0f);
    EXPECT_EQ(lifetime.scalar, 2.0f);
    MinMaxCurve& rate = modules.emission.rateOverTime;
    rate.Reset(kMinMaxCurveCurve, 1.0f);
    ParticlePropertySetters::SetCurveScalar(*system, rate, 4.0f, &MinMaxCurve::ClampScalars);
    EXPECT_TRUE(rate.IsOptimized());
    // With scalar 1 the curve gives 0.5 at the middle, so scalar 4 gives 4 * 0.5 = 2. A fitted
    // form left over from before the change would still give 0.5.
    EXPECT_FLOAT_EQ(rate.Evaluate(0.5f, 0.0f), 2.0f) << "the fitted form follows the new scalar";
}

TEST_F(ParticleEmissionTest, EnabledModulesGiveTheParticlesTheArraysTheyNeed)
{
    ParticleSystemModuleSet& modules = system->GetModules();
    modules.velocity.enabled = true;  // with the speed modifier at its constant 1
    managed->Emit(2);
    // Held by reference, so the checks after each later Emit see the current flags and arrays.
    const ParticleSystemParticles& particles = system->GetParticles();
    EXPECT_FALSE(particles.usesSpeedModifier);
    EXPECT_EQ(particles.speedModifier.size(), 0u);
    EXPECT_TRUE(particles.uses3DRotation) << "a particle record has three rotation axes";

    // A modifier other than the constant 1 makes the array necessary. It then has to cover the two
    // particles that already exist as well as the new one.
    modules.velocity.speedModifier.Reset(kMinMaxCurveConstant, 2.0f);
    modules.lights.enabled = true;
    modules.trail.enabled = true;
    managed->Emit(1);
    ASSERT_EQ(system->GetParticleCount(), 3);
    EXPECT_TRUE(particles.usesSpeedModifier);
    ASSERT_EQ(particles.speedModifier.size(), 3u);
    EXPECT_EQ(particles.speedModifier[0], 1.0f) << "particles from before get the default";
    EXPECT_EQ(particles.speedModifier[2], 2.0f) << "the new one takes the velocity module's in its emission sub-step";
    EXPECT_TRUE(particles.usesLightBits);
    EXPECT_TRUE(particles.usesTrailData);
    EXPECT_EQ(particles.trailData.headIndex.size(), 3u);
    EXPECT_FALSE(particles.usesEmitterVelocityAtBirth);

    // A trail in ribbon mode clears the flag; its storage stays.
    modules.trail.mode = 1;
    // Only the flag changes with the mode: the stored trail data still grows along with the
    // particles, to 4 entries.
    managed->Emit(1);
    EXPECT_FALSE(particles.usesTrailData);
    EXPECT_EQ(particles.trailData.headIndex.size(), 4u);
}

TEST_F(ParticleEmissionTest, LiveParticlesAgeAndMoveAndAStopLetsThemFinishOrClearsThem)
{
    system->SetBurstCount(4);
    system->SetRateOverTime(10.0f);
    managed->Play();
    EXPECT_EQ(system->GetParticleCount(), 0) << "the burst fires in the first step";
    // 0.25 seconds at 10 a second are 2.5 particles. Two are made and 0.5 is carried over, which
    // with the burst's four gives 6.
    ParticleSystem::StepAll(0.25f);
    EXPECT_EQ(system->GetParticleCount(), 6) << "the burst's four and 2.5 due at 10 a second: two now, the half carried";
    // These are copies, not references, since the next step changes the particle they come from.
    const Vector3f start = system->GetParticle(0).position;
    const Vector3f velocity = system->GetParticle(0).velocity;
    const float remaining = system->GetParticle(0).remainingLifetime;
    // 0.05 seconds add another 0.5, which completes the carried half: one more particle, 7 in all.
    ParticleSystem::StepAll(0.05f);
    EXPECT_EQ(system->GetParticleCount(), 7) << "the carried half and this step's half make one";
    EXPECT_NEAR(system->GetParticle(0).remainingLifetime, remaining - 0.05f, 1e-5f);
    EXPECT_NEAR(system->GetParticle(0).position.z, start.z + velocity.z * 0.05f, 1e-5f);

    managed->Stop(); // lets them finish
    EXPECT_FALSE(system->IsPlaying());
    ParticleSystem::StepAll(1.0f);
    EXPECT_EQ(system->GetParticleCount(), 7) << "nothing new, the live ones go on";
    // The burst's particles are now 0.05 + 1.0 + 0.92 = 1.97 seconds old, just under the lifetime
    // of 2. The two rate particles of the first step were born before its end and are past it, so
    // 7 becomes 5.
    ParticleSystem::StepAll(0.92f);
    EXPECT_EQ(system->GetParticleCount(), 5) << "the first step's two rate particles, born early in it, reached their lifetime";
    // The burst reaches 2.02 seconds and goes. The single particle of the second step was born up
    // to 0.05 seconds later, at that step's end, and is 1.97 seconds old, so it remains.
    ParticleSystem::StepAll(0.05f);
    EXPECT_EQ(system->GetParticleCount(), 1) << "then the burst's four, born at that step's end";
    ParticleSystem::StepAll(1.0f);
    EXPECT_EQ(system->GetParticleCount(), 0);

    managed->Play();
    // The burst fires again after a new Play. The rate adds only 10 * 0.01 = 0.1, no whole
    // particle, so the 4 are the burst alone.
    ParticleSystem::StepAll(0.01f);
    EXPECT_EQ(system->GetParticleCount(), 4);
    managed->Stop(true, ZelkoEngine::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(system->GetParticleCount(), 0) << "behaviour 0 clears the live particles";
}

TEST_F(ParticleEmissionTest, SystemsThatPlayOnAwakeStartOnceTheirObjectWakesActive)
{
    ParticleSystem* shown = Make("Shown", "ParticleSystem")->QueryComponent<ParticleSystem>();
    EXPECT_TRUE(shown->IsPlaying()) << "a system on an active object plays as it wakes";
    // Make creates active objects only, so this one is created directly and its ID recorded by
    // hand.
    GameObject* hidden = CreateGameObject("Hidden", false, "Transform", "ParticleSystem", nullptr);
    m_Objects.push_back(hidden->GetInstanceID());
    ParticleSystem* asleep = hidden->QueryComponent<ParticleSystem>();
    // Set while the object is still inactive, so that the burst is in place when activation starts
    // the system.
    asleep->SetBurstCount(2);
    ParticleSystem::StepAll(0.1f);
    EXPECT_FALSE(asleep->IsPlaying()) << "an inactive object's system waits";
    hidden->Activate();
    EXPECT_TRUE(asleep->IsPlaying());
    ParticleSystem::StepAll(0.01f);
    EXPECT_EQ(asleep->GetParticleCount(), 2);
    // After an explicit stop the object is still active; a further step must not take that as a
    // reason to start the system again.
    asleep->Stop(true);
    ParticleSystem::StepAll(0.1f);
    EXPECT_FALSE(asleep->IsPlaying()) << "play on awake happens once";
}

// The deleter's thread frees destroyed objects while the main thread goes on stepping: a system
// destroyed with its object must have left the frame step by then (ASan sees a freed system
// stepped, TSan the list shared with that thread).
TEST_F(ParticleEmissionTest, SystemsDestroyedWithTheirObjectsAreNoLongerStepped)
{
    // The fixture's own system is the one that lives on; its growing particle count at the end
    // proves that stepping continued.
    system->SetRateOverTime(100.0f);
    system->Play();
    // Many systems, so that the deleter's thread is still at work while the main thread steps.
    GameObject* doomed = Make("Sparks", "ParticleSystem");
    for (int i = 0; i < 600; ++i)
    {
        GameObject* spark = CreateGameObject("Spark", true, "Transform", "ParticleSystem", nullptr);
        // All 600 hang below one parent, so a single call destroys them together. They need no
        // entry in m_Objects, and the parent's own ID resolves to null in TearDown.
        spark->GetTransformPtr()->SetParent(doomed->GetTransformPtr());
    }
    ParticleSystem::StepAll(0.1f);
    ASSERT_TRUE(system->IsPlaying());
    // The deleter's thread as the engine runs it (this program starts none of its own).
    const bool ownDeleter = !IsBatchDeleterCreated();
    // A deleter thread that already exists is used and left alone; only one created here is
    // destroyed at the end.
    if (ownDeleter)
        CreateBatchDeleter();
    DestroyGameObjectHierarchy(*doomed);
    // The step of 0.1 at 100 a second gave about 10 particles. The 200 steps below cover 2
    // seconds, as long as a particle lives, so the count has room to grow well past that.
    const int32_t before = system->GetParticleCount();
    for (int frame = 0; frame < 200; ++frame)
        ParticleSystem::StepAll(0.01f);
    if (ownDeleter)
        DestroyBatchDeleter(); // waits for every queued deletion
    EXPECT_GT(system->GetParticleCount(), before) << "the systems that live on are still stepped";
}

TEST_F(SceneComponentBindingsTest, AParticleRendererCountsItsSetMeshSlots)
{
    ParticleSystemRenderer* renderer = Make("Sparks", "ParticleSystemRenderer")->QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    auto* managed = Wrap<ZelkoEngine::ParticleSystemRenderer>(renderer);
    // The count starts at 0 although the slots can already be addressed: it is the number of
    // meshes set, not of slots.
    EXPECT_EQ(managed->get_meshCount(), 0);
    renderer->SetMesh(0, Asset<Mesh>("Shard"));
    renderer->SetMesh(3, Asset<Mesh>("Chip"));
    // Three meshes are set but two are counted: slots 0 and 3 count despite the gap between them,
    // and index 4 does not.
    renderer->SetMesh(4, Asset<Mesh>("Beyond"));
    EXPECT_EQ(managed->get_meshCount(), 2);
}

// Sets up an Animation with three legacy clips and a fourth, "old", that is not legacy, each with
// a range of 1.0. The tests build on the order of the list: "idle", "walk", "thrown".
class LegacyAnimationTest : public SceneComponentBindingsTest
{
protected:
    void SetUp() override
    {
        SceneComponentBindingsTest::SetUp();
        animation = Make("Actor", "Animation")->QueryComponent<Animation>();
        std::vector<AnimationClip*> clips;
        for (const char* name : {"idle", "walk", "thrown"})
        {
            clips.push_back(Asset<AnimationClip>(name));
            LegacyClip::GiveRange(*clips.back(), 1.0f);
        }
        AnimationClip* old = Asset<AnimationClip>("old");
        LegacyClip::GiveRange(*old, 1.0f);
        // Clearing the flag is what makes this clip unfit for a state; otherwise it is prepared
        // like the others.
        old->SetLegacy(false);
        clips.push_back(old);
        // "idle" is passed twice, as the separate first argument and as the first entry of the
        // list, yet it gets a single state.
        animation->SetClips(clips[0], clips);
        managed = Wrap<ZelkoEngine::Animation>(animation);
    }
    Animation* animation = nullptr;
    ZelkoEngine::Animation* managed = nullptr;
};

TEST_F(LegacyAnimationTest, PlayingAClipStopsTheOthersOfItsLayerAndAMissingNameIsReported)
{
    // Created before the first query on purpose: the clips were set in SetUp, but the message
    // about "old" arrives only once the states are asked for.
    LogCapture log;
    EXPECT_EQ(managed->GetStateCount(), 3) << "a clip not marked legacy gets no state";
    EXPECT_NE(log.Text().find("The AnimationClip 'old' used by the Animation component 'Actor' must be marked as Legacy."),
              std::string::npos);
    EXPECT_TRUE(managed->Play(Text("walk")));
    EXPECT_TRUE(animation->IsPlaying("walk"));
    // Both clips are in the same layer, so starting "thrown" ends "walk" at once, and "thrown" has
    // full weight without a blend.
    EXPECT_TRUE(managed->Play(Text("thrown")));
    EXPECT_FALSE(animation->IsPlaying("walk"));
    EXPECT_TRUE(animation->IsPlaying("thrown"));
    EXPECT_EQ(animation->GetState("thrown")->GetWeight(), 1.0f);

    // Play returns true even for a name that does not exist, so the return value does not tell
    // whether a clip was found; the log does.
    EXPECT_TRUE(managed->Play(Text("dance")));
    EXPECT_NE(log.Text().find("The animation state dance could not be played because it couldn't be found!"), std::string::npos);
    EXPECT_TRUE(animation->IsPlaying("thrown")) << "a missing clip changes nothing";

    managed->Stop();
    EXPECT_FALSE(animation->IsPlaying("thrown"));
}

TEST_F(LegacyAnimationTest, QueuedClonesWaitAndStatesTakeTimeAndSpeed)
{
    managed->Play(Text("walk"));
    ZelkoEngine::AnimationState* clone = managed->PlayQueued(Text("idle"));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(animation->GetQueuedCount(), 1);
    // Queuing adds a state of its own beside the three of the clips. It comes last, at index 3,
    // under a name derived from the clip's.
    EXPECT_EQ(animation->GetStateCount(), 4);
    EXPECT_EQ(animation->GetStateAtIndex(3)->GetName(), core::string("idle - Queued Clone"));
    EXPECT_TRUE(animation->IsPlaying("walk")) << "a queued clip waits for the others";
    EXPECT_FALSE(animation->IsPlaying("idle"));
    // PlayNow does not wait for "walk" as the queued "idle" does, and StopSameLayer ends "walk" in
    // the same call.
    managed->PlayQueued(Text("thrown"), ZelkoEngine::QueueMode::PlayNow, ZelkoEngine::PlayMode::StopSameLayer);
    EXPECT_TRUE(animation->IsPlaying("thrown")) << "a clone played now plays at once";
    EXPECT_FALSE(animation->IsPlaying("walk"));

    // "walk" was stopped just above, but its state is still there and can be changed.
    ZelkoEngine::AnimationState* walk = managed->GetState(Text("walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(managed->GetState(Text("walk")), walk) << "one wrapper per state";
    walk->set_time(0.75f);
    walk->set_speed(-2.0f);
    EXPECT_EQ(animation->GetState("walk")->GetTime(), 0.75);
    EXPECT_EQ(animation->GetState("walk")->GetSpeed(), -2.0f);
    EXPECT_EQ(managed->GetState(Text("none")), nullptr);
    // 9 is beyond the few states that exist here, and the index is refused with an exception,
    // whereas an unknown name gives null.
    EXPECT_NE(RaisedBy([&] { managed->GetStateAtIndex(9); }).find("Animation State out of bounds!"), std::string::npos);

    // The wrapper outlives its component: its calls then raise instead of reaching a freed state.
    DestroyObjectImmediately(&animation->GetGameObject());
    // From here on the fixture's animation pointer is dangling, so only the wrapper is used.
    // TearDown goes by instance ID and skips the destroyed object.
    const std::string raised = RaisedBy([&] { walk->set_time(0.0f); });
    EXPECT_NE(raised.find("GetRef"), std::string::npos) << raised;
}
}
