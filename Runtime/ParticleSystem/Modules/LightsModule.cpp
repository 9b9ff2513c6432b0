/*
 * Lights a share of a particle system's particles by giving each lit one a copy of a template
 * light that follows it. UpdateTemplate takes a reference to the template's record,
 * SelectLitParticles marks new particles in the light bits, Update turns each marked particle into
 * a placed node, and AddVisibleLights offers those nodes to the light culling. The nodes'
 * reference counts tie the ends together: a node the culling still holds stays in the active list,
 * and one held by the module alone is recycled at the next Update. The template must therefore be
 * current before Update runs, and Update must precede culling.
 */
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

namespace
{
// Separate salts let one particle seed give unrelated random values for the range and intensity
// curves, and the same values again on each update while the seed stays.
constexpr uint32_t kLightRangeSalt = 0xAAA0982Au;
constexpr uint32_t kLightIntensitySalt = 0x5B5B290Au;

// The downcast is valid because both of the module's lists hold nothing but ParticleLightNode
// elements.
ParticleLightNode& NodeOf(ListElement* element)
{
    return *static_cast<ParticleLightNode*>(element);
}

// What a node takes over from the template on every placement besides its own placement, colour,
// intensity and range.
void CopyTemplateSettings(const SharedLightData& from, ParticleLightNode& to)
{
    to.m_Type = from.m_Type;
    to.m_CullingMask = from.m_CullingMask;
    to.m_SpotAngle = from.m_SpotAngle;
    // The cone values derived from the spot angle travel with it, so the culling radius computed
    // from spotInverseCosine matches the angle.
    to.spotCotangent = from.spotCotangent;
    to.spotInverseCosine = from.spotInverseCosine;
    to.m_Shadows = from.m_Shadows;
    to.m_Cookie = from.m_Cookie;
    to.cookieBinding = from.cookieBinding;
    to.m_CookieSize = from.m_CookieSize;
    to.m_DrawHalo = from.m_DrawHalo;
    to.m_ColorTemperature = from.m_ColorTemperature;
    to.m_UseColorTemperature = from.m_UseColorTemperature;
}
}

ParticleLightNode::ParticleLightNode(MemLabelId label, const SharedLightData& templateLight) : SharedLightData(label, templateLight)
{
    lightInstanceID = AllocateRuntimeInstanceID();
}

// The new node carries one reference, which belongs to the module; ReclaimNodes relies on this
// when it reads a count of 1 as unused elsewhere. The caller has to link the node into a list,
// since ReleaseNodes finds nodes only there.
ParticleLightNode* ParticleLightNode::Create(const SharedLightData& templateLight)
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemParticles, sizeof(ParticleLightNode), alignof(ParticleLightNode));
    return new (memory) ParticleLightNode(kMemParticles, templateLight);
}

// templateData has to be null before the body runs, because Reset calls Cleanup, which releases
// any non-null pointer.
LightsModule::LightsModule(MemLabelId label)
    : rangeCurve(label), intensityCurve(label), ratioAccumulator(0.0f), templateData(nullptr), templateLightID(0)
{
    random.SetSeed(0);
    Reset();
}

LightsModule::~LightsModule()
{
    Cleanup();
}

void LightsModule::Reset()
{
    enabled = false;
    light = 0;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.Reset(kMinMaxCurveConstant, 1.0f);
    intensityCurve.Reset(kMinMaxCurveConstant, 1.0f);
    maxLights = 20;
    Cleanup();
}

void LightsModule::Cleanup()
{
    ratioAccumulator = 0.0f;
    if (templateData != nullptr)
        templateData->Release();
    templateData = nullptr;
    // With the ID forgotten, the next UpdateTemplate treats whatever light it finds as a new one.
    templateLightID = 0;
    ReleaseNodes(activeNodes);
    ReleaseNodes(freeNodes);
}

void LightsModule::SeedRandom(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed);
    ratioAccumulator = 0.0f;
}

void LightsModule::ReleaseNodes(List& list)
{
    while (!list.IsEmpty())
    {
        ParticleLightNode& node = NodeOf(list.First());
        // Unlinked before the release, which may destroy the node. If a visible light list still
        // holds it, the node lives on outside the module's lists.
        node.RemoveFromList();
        node.Release();
    }
}

void LightsModule::ReclaimNodes()
{
    for (ListElement* e = activeNodes.First(); e != activeNodes.GetHead();)
    {
        // The successor is read first because PushBack relinks the element into the free list,
        // after which its next pointer no longer leads through the active one.
        ListElement* next = e->GetNext();
        // A count above 1 means a visible light list still refers to the node, so it stays active
        // and is not overwritten with another particle's light.
        if (NodeOf(e).GetRefCount() == 1)
            freeNodes.PushBack(*e);
        e = next;
    }
}

void LightsModule::UpdateTemplate()
{
    // The old reference goes back even if the light is unchanged. When the light is missing the
    // template stays null, but templateLightID is kept, so the nodes can be reused if the same
    // light returns.
    if (templateData != nullptr)
        templateData->Release();
    templateData = nullptr;
    Object* object = Object::IDToPointer(light);
    if (object == nullptr || !object->Is<Light>())
        return;
    Light& source = *static_cast<Light*>(object);
    source.EnsureTransformUpToDate();
    templateData = source.GetSharedLightDataPtr();
    templateData->AddRef();
    // Nodes made from another light are never reused for this one.
    if (source.GetInstanceID() != templateLightID)
    {
        ReleaseNodes(activeNodes);
        ReleaseNodes(freeNodes);
        templateLightID = source.GetInstanceID();
    }
}

void LightsModule::SelectLitParticles(ParticleSystemParticles& p, size_t first, size_t count)
{
    if (!p.usesLightBits)
        return;
    size_t left = count;
    for (size_t i = first; i < p.array_size(); ++i)
    {
        bool lit = false;
        // The test for a positive ratio keeps a draw of exactly 0 from lighting a particle at
        // ratio 0, and skips the draw altogether there.
        if (randomDistribution)
            lit = ratio > 0.0f && random.GetFloat() <= ratio;
        else if (left > 0)
        {
            --left;
            // The remainder carries over to later particles and calls. At ratio 0.375 the sum
            // reaches 1.125 on the third particle, which is lit and leaves 0.125; the sixth and
            // eighth follow, three in eight.
            ratioAccumulator += ratio;
            if (ratioAccumulator >= 1.0f)
            {
                lit = true;
                ratioAccumulator -= 1.0f;
            }
        }
        // Unlit results are written too, so a slot does not keep the bit of a particle that used
        // it before.
        p.lightBits.Set(uint32_t(i), lit);
    }
}

void LightsModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, const ParticleSystemModuleSet& modules,
    ParticleSystemParticles& p, bool meshMode)
{
    // Runs ahead of the early return, so nodes the culling has let go reach the free list even in
    // a frame without a template.
    ReclaimNodes();
    if (templateData == nullptr || !p.usesLightBits)
        return;
    const SharedLightData& source = *templateData;
    // Particles simulated in world space already have world positions; the others need the
    // emitter's matrix.
    const Matrix4x4f placement = settings.moveWithTransform == kSimulationSpaceWorld ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f& scale = state.emitterScale;
    // The cube root of the scale's volume gives one factor for a non-uniform scale: (1, 2, 4)
    // gives 2. The absolute value handles mirrored axes, and the floor keeps a flattened emitter's
    // factor above zero.
    const float scaleFactor = std::max(1e-5f, std::cbrt(std::fabs(scale.x * scale.y * scale.z)));
    const dynamic_array<float, 16>* sizes = p.usesSize ? p.size : p.startSize;
    // Chooses how the sizes become one number: 2 averages three axes for meshes, 1 averages x and
    // y, 0 takes x alone.
    const int sizeRule = p.uses3DSize ? (meshMode ? 2 : 1) : 0;
    const float baseRange = GetLightReachRange(source);
    const size_t count = std::min(p.array_size(), size_t(p.lightBits.size()));
    for (size_t i = 0; i < count; ++i)
    {
        if (!p.lightBits.Test(uint32_t(i)))
            continue;
        ParticleLightNode* node = nullptr;
        if (!freeNodes.IsEmpty())
            node = &NodeOf(freeNodes.First());
        else
            node = ParticleLightNode::Create(source);
        // Also takes a reused node out of the free list; otherwise the next lit particle would get
        // the same node.
        activeNodes.PushBack(*node);

        const Vector3f position = placement.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
        // A point light shines alike in all directions, so its position is enough.
        if (source.m_Type == 2)
            node->localToWorld.SetTranslate(position);
        else
        {
            Vector3f d(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                p.velocity[2][i] + p.animatedVelocity[2][i]);
            const float length = std::sqrt(Dot(d, d));
            // A particle nearly at rest has no usable direction and takes the x axis, which avoids
            // dividing by a length near zero.
            d = length > 1e-5f ? d / length : Vector3f(1.0f, 0.0f, 0.0f);
            d = placement.MultiplyVector3(d);
            Quaternionf orientation;
            // No rotation can be built when the direction is parallel to the up vector, as for a
            // particle moving straight up, so the x axis then serves as up.
            if (!LookRotationToQuaternion(d, Vector3f(0.0f, 1.0f, 0.0f), orientation))
                LookRotationToQuaternion(d, Vector3f(1.0f, 0.0f, 0.0f), orientation);
            node->localToWorld.SetTR(position, orientation);
        }
        Matrix4x4f::InvertAffine(node->localToWorld, node->worldToLocal);

        ParticleSystemParticle record;
        ParticleSystem::ReadParticleRecords(p, &record, 1, i);
        // The normalised age at which both curves are read: a start lifetime of 5 with 4 remaining
        // gives 0.2. A zero lifetime reads the curves at their start.
        const float t = record.startLifetime > 0.0f ? (record.startLifetime - record.remainingLifetime) / record.startLifetime : 0.0f;
        const uint32_t seed = p.randomSeed[i];
        const float rangeValue = rangeCurve.Evaluate(t, Random01FromSeed(seed, kLightRangeSalt));
        const float intensityValue = intensityCurve.Evaluate(t, Random01FromSeed(seed, kLightIntensitySalt));
        ColorRGBA32 c = record.color;
        // The colour modules matter only if the light takes the particle's colour or its alpha, so
        // they are skipped when both switches are off.
        if (color || intensity)
        {
            if (modules.color.enabled)
                modules.color.EvaluateParticle(record, c);
            if (modules.colorBySpeed.enabled)
                modules.colorBySpeed.EvaluateParticle(record, c);
        }
        node->m_Color = color ? ColorRGBAf(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f) : source.m_Color;
        // Alpha dims the light even when the colour switch is off. A curve value of 0.5, a
        // template intensity of 2 and an alpha of 51 give 0.5 * 2 * 0.2 = 0.2.
        node->m_Intensity = intensityValue * source.m_Intensity * (intensity ? float(c.a) / 255.0f : 1.0f);
        float size = 1.0f;
        if (range)
        {
            // Geometric means keep the result a length: mesh sizes 1, 2 and 4 give 2, as do flat
            // sizes 1 and 4.
            if (sizeRule == 2)
                size = std::cbrt(sizes[0][i] * sizes[1][i] * sizes[2][i]);
            else if (sizeRule == 1)
                size = std::sqrt(sizes[0][i] * sizes[1][i]);
            else
                size = sizes[0][i];
        }
        node->m_Range = scaleFactor * rangeValue * size * baseRange;
        // Repeated for reused nodes as well, so a change to the template's settings reaches them
        // on their next placement.
        CopyTemplateSettings(source, *node);
    }
}

void LightsModule::AddVisibleLights(const LightCullingJobData& culling, dynamic_array<ActiveLight>& records, int32_t type, int32_t& count)
{
    if (templateData == nullptr || templateData->m_Type != type || culling.parameters == nullptr)
        return;
    const LightCullingParameters& parameters = *culling.parameters;
    if (!IsLightRealtimeVisible(*templateData, parameters.cullingMask))
        return;
    LightCullingPlaneQuads quads;
    FillLightCullingPlaneQuads(parameters, quads);
    Plane cameraPlane;
    FillLightCullingPlane(parameters, cameraPlane);
    int32_t visited = 0;
    // The limit counts nodes visited, not lights added: with maxLights at 20, five skipped nodes
    // leave at most 15 records.
    for (ListElement* e = activeNodes.First(); e != activeNodes.GetHead() && visited < maxLights; e = e->GetNext(), ++visited)
    {
        ParticleLightNode& node = NodeOf(e);
        if (GetLightReachRange(node) < 1e-6f || node.m_Intensity < 1e-6f)
            continue;
        node.UpdateDerivedValues();
        const Vector3f centre = node.localToWorld.GetPosition();
        // A spot's cone edge reaches farther than its range along the axis, so the sphere grows by
        // the inverse cosine: range 10 with a factor of 2 gives radius 20.
        const float radius = type == 0 ? node.m_Range * node.spotInverseCosine : node.m_Range;
        // Written as a negated less-than so that a NaN distance or radius skips the light.
        if (!(CalculateDistanceOutsidePlaneQuads(quads, centre) < radius))
            continue;
        // The record takes its own reference (FillLocalActiveLight), which the visible light
        // list gives back when it is discarded.
        const Vector4f sphere(centre.x, centre.y, centre.z, radius);
        Vector4f rects[2];
        uint8_t eyes = 0;
        ComputeLightScreenRect(parameters, node, rects, eyes);
        records.push_back(ActiveLight());
        FillLocalActiveLight(cameraPlane, parameters, sphere, rects, parameters.eyeCount == 2, true, node, records.back(), 1.0f);
        ++count;
    }
}

// Does nothing if the manager or a needed argument is null. The systems append to one shared
// record list, and their numbers are added to the caller's count, not written over it.
void ParticleSystemLightsCullingCallback(const void* culling, const void*, void* records, int type, int* count)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr || culling == nullptr || records == nullptr || count == nullptr)
        return;
    for (ParticleSystem* system : manager->activeSystems)
    {
        LightsModule& lights = system->GetModules().lights;
        if (!lights.enabled)
            continue;
        int32_t added = 0;
        lights.AddVisibleLights(*static_cast<const LightCullingJobData*>(culling), *static_cast<dynamic_array<ActiveLight>*>(records), type, added);
        *count += added;
    }
}

void RegisterParticleLightsCulling()
{
    LightCullingCallbacks& callbacks = GetLightCullingCallbacks();
    // A second registration would offer every particle light to the culling twice.
    if (!callbacks.IsRegistered(&ParticleSystemLightsCullingCallback))
        callbacks.Register(&ParticleSystemLightsCullingCallback);
}

void UnregisterParticleLightsCulling()
{
    LightCullingCallbacks& callbacks = GetLightCullingCallbacks();
    if (callbacks.IsRegistered(&ParticleSystemLightsCullingCallback))
        callbacks.Unregister(&ParticleSystemLightsCullingCallback);
}
