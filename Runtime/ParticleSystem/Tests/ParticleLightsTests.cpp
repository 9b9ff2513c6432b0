/*
 * Drives the lights module from emission to light culling: emitting a particle decides whether it
 * is lit, Place turns the lit ones into light nodes copied from a template light, and a
 * ParticleLightsCulling pass collects those nodes as a camera would. Nothing advances simulation
 * time, so particles stay where they were emitted and every change in the nodes comes from an
 * explicit Place or a direct edit. Within a test most scopes share one system and its active and
 * free node lists. They therefore depend on their order: node counts, limits and reference counts
 * left by one scope are the starting point of the next.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Tests/OrthographicCullingCamera.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// One camera's light culling as the hook sees it; the records' references go back at the end.
struct ParticleLightsCulling
{
    LightCullingParameters camera = OrthographicCullingCamera();
    LightCullingJobData culling;
    dynamic_array<ActiveLight> records{kMemTempJobAlloc};

    // culling holds a pointer into this same object, so edits to camera take effect at the next
    // Offer. Copying the struct would leave the copy aimed at the source's camera, and both
    // destructors would release the same records.
    ParticleLightsCulling() { culling.parameters = &camera; }
    ~ParticleLightsCulling() { Clear(); }
    // What the module hands over for one light type.
    int32_t Offer(LightsModule& lights, int32_t type)
    {
        // The count starts at zero for each offer, while records keep piling up until Clear.
        int32_t count = 0;
        lights.AddVisibleLights(culling, records, type, count);
        return count;
    }
    void Clear()
    {
        // Each record owns one reference to its node, so the releases must come before the array
        // forgets the pointers. A second Clear, such as the destructor's after an explicit one,
        // finds no records and does nothing.
        for (ActiveLight& record : records)
            record.lightData->Release();
        records.clear();
    }
};

// Systems with lit particles and a template light of their own.
class ParticleLights : public ParticleSystemTestObjects
{
protected:
    Light& MakeLight(int32_t type, float range)
    {
        GameObject* object = CreateGameObject("Template", true, "Transform", "Light", nullptr);
        m_Objects.push_back(object->GetInstanceID());
        Light& light = *object->QueryComponent<Light>();
        light.SetLightType(type);
        light.SetRange(range);
        // Intensity 2 and yellow differ from what a plain white particle supplies, so a test can
        // tell which values came from the template and which from the particle.
        light.SetIntensity(2.0f);
        light.SetColor(ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
        return light;
    }
    ParticleSystem& MakeLitSystem(Light& light, float ratio)
    {
        ParticleSystem& system = Make("Lit");
        system.GetSettings().autoRandomSeed = false;
        // A fixed seed keeps the random selection the same from run to run.
        system.GetSettings().randomSeed = 9;
        system.GetModules().shape.SetEnabled(false);
        LightsModule& lights = system.GetModules().lights;
        lights.enabled = true;
        lights.ratio = ratio;
        lights.randomDistribution = false;
        // The module stores only the instance ID; the light behind it is looked up in
        // UpdateTemplate, so a change here shows after the next Place.
        lights.light = light.GetInstanceID();
        return system;
    }
    // One particle at position with the given velocity, colour and size.
    static void EmitAt(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity = Vector3f(0.0f, 0.0f, 0.0f),
        ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), float size = 1.0f)
    {
        ParticleSystemParticle particle = {};
        particle.position = position;
        particle.velocity = velocity;
        particle.startSize = Vector3f(size, size, size);
        particle.color = color;
        particle.startLifetime = particle.remainingLifetime = 10.0f;
        system.EmitParticle(particle);
    }
    // The list is circular through its head, so the walk ends there and an empty list counts 0.
    static size_t CountNodes(List& list)
    {
        size_t n = 0;
        for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
            ++n;
        return n;
    }
    // Needs at least one active node: on an empty list First gives the head, which is not a
    // ParticleLightNode.
    static ParticleLightNode& FirstNode(LightsModule& lights) { return *static_cast<ParticleLightNode*>(lights.activeNodes.First()); }
    static void Place(ParticleSystem& system)
    {
        LightsModule& lights = system.GetModules().lights;
        // The template is refreshed before the nodes are placed, so Update works with the light
        // currently named by the module.
        lights.UpdateTemplate();
        lights.Update(system.GetSettings(), system.GetState(), system.GetModules(), const_cast<ParticleSystemParticles&>(system.GetParticles()), false);
    }
};
}

TEST_F(ParticleLights, NodesFollowTheirParticlesIntoLightCulling)
{
    Light& point = MakeLight(2, 5.0f);
    ParticleSystem& system = MakeLitSystem(point, 0.5f);
    LightsModule& lights = system.GetModules().lights;
    const ParticleSystemParticles& p = system.GetParticles();
    {
        SCOPED_TRACE("every second particle of the emission sequence, across emission calls");
        for (int i = 0; i < 3; ++i)
            EmitAt(system, Vector3f(float(i), 0.0f, 20.0f));
        for (int i = 3; i < 6; ++i)
            EmitAt(system, Vector3f(float(i), 0.0f, 20.0f));
        ASSERT_TRUE(p.usesLightBits);
        ASSERT_EQ(p.array_size(), 6u);
        // Ratio 0.5 lights indices 1, 3 and 5. Each EmitAt is its own emission call, so a sequence
        // restarting per call would treat all six particles alike.
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(p.lightBits.Test(i), i % 2 == 1) << i;
    }
    {
        SCOPED_TRACE("placement at the particle: range = size x template range, colour and alpha from the particle");
        Place(system);
        ASSERT_EQ(CountNodes(lights.activeNodes), 3u);
        ParticleLightNode& node = FirstNode(lights);
        // The first lit particle is index 1, hence x = 1. With size 1 its range is 1 x 5 = 5.
        EXPECT_EQ(node.localToWorld.GetPosition(), Vector3f(1.0f, 0.0f, 20.0f));
        EXPECT_FLOAT_EQ(node.m_Range, 5.0f);
        EXPECT_FLOAT_EQ(node.m_Intensity, 2.0f);
        EXPECT_EQ(node.m_Color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)) << "the particle's white replaces the template's yellow";
        EXPECT_NE(node.lightInstanceID, point.GetInstanceID());
        EXPECT_NE(node.lightInstanceID, 0);
    }
    {
        SCOPED_TRACE("a steady frame reuses every node from the free list; held nodes are not reclaimed");
        std::vector<ListElement*> before;
        for (ListElement* e = lights.activeNodes.First(); e != lights.activeNodes.GetHead(); e = e->GetNext())
            before.push_back(e);
        FirstNode(lights).AddRef();  // a visible light list holds the first
        ParticleLightNode* held = &FirstNode(lights);
        // The held node cannot be recycled, so the other two are reused and a third is created for
        // the three lit particles: 1 held + 3 placed = 4.
        Place(system);
        EXPECT_EQ(CountNodes(lights.activeNodes), 4u) << "the held node stays ahead of the three placed";
        EXPECT_EQ(&FirstNode(lights), held);
        held->Release();
        // With the extra reference gone all four nodes can be recycled; three are placed again and
        // one stays free. The loop below also requires the spare to be the node created during the
        // hold, since that one is not in before.
        Place(system);
        EXPECT_EQ(CountNodes(lights.activeNodes), 3u);
        EXPECT_EQ(CountNodes(lights.freeNodes), 1u);
        for (ListElement* e = lights.activeNodes.First(); e != lights.activeNodes.GetHead(); e = e->GetNext())
            EXPECT_NE(std::find(before.begin(), before.end(), e), before.end()) << "no node was made anew";
    }
    {
        SCOPED_TRACE("the culling hook: the first maxLights point nodes the camera sees, each with a reference");
        ParticleLightsCulling pass;
        EXPECT_EQ(pass.Offer(lights, 0), 0) << "no spot nodes from a point template";
        lights.maxLights = 2;
        ASSERT_EQ(pass.Offer(lights, 2), 2);
        ASSERT_EQ(pass.records.size(), 2u);
        EXPECT_EQ(pass.records[0].lightData, &FirstNode(lights));
        EXPECT_EQ(pass.records[0].type, 2);
        // One reference belongs to the module's list and one to the record.
        EXPECT_EQ(FirstNode(lights).GetRefCount(), 2);
        pass.Clear();
        lights.maxLights = 0;
        EXPECT_EQ(pass.Offer(lights, 2), 0) << "maxLights 0 hands over nothing";
        // The limit is raised again so that the zero results below come from the layer mask and
        // the view, not from maxLights.
        lights.maxLights = 20;
        // A camera that culls no layer of the template's.
        pass.camera.cullingMask = 0;
        EXPECT_EQ(pass.Offer(lights, 2), 0);
        pass.camera.cullingMask = 0xFFFFFFFFu;
        // Nodes out of the camera's view are not handed over.
        for (ListElement* e = lights.activeNodes.First(); e != lights.activeNodes.GetHead(); e = e->GetNext())
            static_cast<ParticleLightNode*>(e)->localToWorld.SetTranslate(Vector3f(0.0f, 0.0f, -50.0f));
        EXPECT_EQ(pass.Offer(lights, 2), 0);
        // Through the light culling's own callback list.
        Place(system);
        RegisterParticleLightsCulling();
        RegisterParticleLightsCulling();
        int32_t claimed = 0;
        GetLightCullingCallbacks().Invoke(&pass.culling, nullptr, &pass.records, 2, &claimed);
        EXPECT_EQ(claimed, 3) << "registered once";
        // The callback list is not owned by this test, so the entry is removed before leaving.
        UnregisterParticleLightsCulling();
    }
    {
        SCOPED_TRACE("size and scale rules: size 2 doubles the range, off it is the template's; a scale of (8, 1, 1) doubles it");
        lights.ReleaseNodes(lights.activeNodes);
        ParticleSystem& sized = MakeLitSystem(point, 1.0f);
        EmitAt(sized, Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, 0.0f), ColorRGBA32(255, 0, 0, 128), 2.0f);
        Place(sized);
        LightsModule& l = sized.GetModules().lights;
        // Size 2 x template range 5 = 10. The alpha of 128 goes into the intensity, about 2 x
        // 0.502 = 1.004, and not into the colour.
        EXPECT_FLOAT_EQ(FirstNode(l).m_Range, 10.0f);
        EXPECT_NEAR(FirstNode(l).m_Intensity, 2.0f * 128.0f / 255.0f, 1e-6f) << "dimmed by the alpha";
        EXPECT_EQ(FirstNode(l).m_Color.r, 1.0f);
        EXPECT_EQ(FirstNode(l).m_Color.g, 0.0f);
        // With the three switches off, the node falls back to the template's own 5, 2 and yellow.
        l.range = false;
        l.intensity = false;
        l.color = false;
        Place(sized);
        EXPECT_FLOAT_EQ(FirstNode(l).m_Range, 5.0f);
        EXPECT_FLOAT_EQ(FirstNode(l).m_Intensity, 2.0f);
        EXPECT_EQ(FirstNode(l).m_Color, point.GetColor());
        // The scale counts even with the size switch off. The expected factor matches the cube
        // root of the scale's product: 8 x 1 x 1 gives 2, so 5 becomes 10.
        sized.GetState().emitterScale = Vector3f(8.0f, 1.0f, 1.0f);
        Place(sized);
        EXPECT_FLOAT_EQ(FirstNode(l).m_Range, 10.0f);
        sized.GetState().emitterScale = Vector3f(0.0f, 1.0f, 1.0f);
        Place(sized);
        // A zero axis makes the product 0, yet the range stays above zero: 5 x 1e-5.
        EXPECT_FLOAT_EQ(FirstNode(l).m_Range, 5e-5f);
    }
}

TEST_F(ParticleLights, SpotDirectionalTemplatesSelectionAndTemplateChanges)
{
    Light& spot = MakeLight(0, 4.0f);
    ParticleSystem& system = MakeLitSystem(spot, 1.0f);
    LightsModule& lights = system.GetModules().lights;
    EmitAt(system, Vector3f(0.0f, 0.0f, 20.0f));
    // Only the second particle moves, along y, which gives one node for each way of choosing the
    // direction.
    EmitAt(system, Vector3f(1.0f, 0.0f, 20.0f), Vector3f(0.0f, 3.0f, 0.0f));
    Place(system);
    ASSERT_EQ(CountNodes(lights.activeNodes), 2u);
    {
        SCOPED_TRACE("spot nodes point along the motion, or along x at rest");
        ParticleLightNode& still = FirstNode(lights);
        ParticleLightNode& moving = *static_cast<ParticleLightNode*>(still.GetNext());
        const Vector3f a = still.localToWorld.GetAxisZ(), b = moving.localToWorld.GetAxisZ();
        EXPECT_NEAR(a.x, 1.0f, 1e-5f);
        EXPECT_NEAR(b.y, 1.0f, 1e-5f);
        EXPECT_EQ(moving.localToWorld.GetPosition(), Vector3f(1.0f, 0.0f, 20.0f));
        Matrix4x4f product;
        MultiplyMatrices4x4(moving.worldToLocal, moving.localToWorld, product);
        // Samples one diagonal and one translation entry of the product to see that worldToLocal
        // undoes localToWorld, rotation and position alike.
        EXPECT_NEAR(product.Get(0, 0), 1.0f, 1e-5f);
        EXPECT_NEAR(product.Get(1, 3), 0.0f, 1e-5f);
        ParticleLightsCulling pass;
        EXPECT_EQ(pass.Offer(lights, 2), 0);
        EXPECT_EQ(pass.Offer(lights, 0), 2) << "type 0 for a spot template";
    }
    {
        SCOPED_TRACE("another template light releases every node at the next refresh; a directional one places but never hands over");
        Light& sun = MakeLight(1, 4.0f);
        lights.light = sun.GetInstanceID();
        // The refresh alone must empty both lists, before any placement, so that no node made from
        // the spot light is reused for the new one.
        lights.UpdateTemplate();
        EXPECT_EQ(CountNodes(lights.activeNodes) + CountNodes(lights.freeNodes), 0u);
        Place(system);
        EXPECT_EQ(CountNodes(lights.activeNodes), 2u);
        ParticleLightsCulling pass;
        EXPECT_EQ(pass.Offer(lights, 0) + pass.Offer(lights, 2), 0);
        // Cleared particles give their nodes back at once.
        system.Clear();
        EXPECT_EQ(CountNodes(lights.activeNodes), 0u);
        // Clearing moves the two nodes to the free list without waiting for another Place.
        EXPECT_EQ(CountNodes(lights.freeNodes), 2u);
        // No template: nothing placed, the nodes stay.
        EmitAt(system, Vector3f(0.0f, 0.0f, 20.0f));
        lights.light = 0;
        Place(system);
        // Unlike a switch to another light, ID 0 leaves the free nodes in place, so the count of 2
        // is unchanged.
        EXPECT_EQ(lights.templateData, nullptr);
        EXPECT_EQ(CountNodes(lights.activeNodes), 0u);
        EXPECT_EQ(CountNodes(lights.freeNodes), 2u);
    }
    {
        SCOPED_TRACE("ratio 0 lights nobody in either distribution; random selection keeps about its share");
        for (bool random : {false, true})
        {
            ParticleSystem& none = MakeLitSystem(spot, 0.0f);
            none.GetModules().lights.randomDistribution = random;
            for (int i = 0; i < 8; ++i)
                EmitAt(none, Vector3f(0.0f, 0.0f, 1.0f));
            for (uint32_t i = 0; i < 8; ++i)
                EXPECT_FALSE(none.GetParticles().lightBits.Test(i));
        }
        ParticleSystem& share = MakeLitSystem(spot, 0.25f);
        share.GetModules().lights.randomDistribution = true;
        // The particle limit is set to 1000 so that it does not cut the emission short.
        share.SetMaxParticles(1000);
        share.Emit(1000);
        size_t lit = 0;
        for (uint32_t i = 0; i < 1000; ++i)
            lit += share.GetParticles().lightBits.Test(i);
        // 1000 x 0.25 gives 250 expected lit particles. Independent draws would have a standard
        // deviation of about 14, so a margin of 60 is wide but still rejects a clearly wrong
        // ratio.
        EXPECT_NEAR(double(lit), 250.0, 60.0);
    }
}
