// The reflection probe component (defaults, clamps with NaN, the version-1 intensity, the texture
// of each mode) and the probes manager (registration, probe data, the refresh timelines of the
// three time-slicing modes, the wait for the realtime GI outputs, bounces, warnings, a probe
// removed while the steps run, pooled capture contexts, the capture camera, probe culling), and
// the probe anchors (registration counts, pending anchors, hierarchy changes, the anchor probe).
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbeRenderContext.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/Tests/Support/NullEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float kProbeNaN = std::numeric_limits<float>::quiet_NaN();

// A game object with a transform and a probe, destroyed with the scope.
struct ProbeObject
{
    GameObject* owner;
    ReflectionProbe* probe;
    explicit ProbeObject(const char* name = "Probe", bool active = true)
    {
        owner = CreateGameObject(name, false, "Transform", "ReflectionProbe", nullptr);
        probe = owner->QueryComponent<ReflectionProbe>();
        // A device-less test has no HDR render target; only the HDR test wants that warning.
        probe->SetHDR(false);
        if (active)
            owner->Activate();
    }
    ~ProbeObject() { DestroyObjectImmediately(owner); }
    ProbeObject(const ProbeObject&) = delete;
    ProbeObject& operator=(const ProbeObject&) = delete;
    ReflectionProbe* operator->() { return probe; }
    Transform& transform() { return *owner->GetTransformPtr(); }
};

// A probe's stored form as version 1 laid it out (the fields up to the intensity matter).
struct VersionOneProbeForm
{
    float intensity;
    static const char* GetTypeString() { return "ReflectionProbe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        PPtr<Object> gameObject;
        uint8_t enabled = 1;
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        int32_t mode = 2;
        int32_t resolution = 64;
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(resolution, "m_Resolution");
        transfer.Transfer(intensity, "m_IntensityMultiplier");
    }
};

// The realtime GI outputs as the test says they are.
struct OutputsEnlighten : NullEnlighten
{
    bool ready = false;
    bool AreOutputsReady() override { return ready; }
};

// Realtime probes on (the "Ultra" preset allows them) and a render settings manager whose
// reflection bounces the test may change.
class ReflectionProbesManagerTest : public ::testing::Test
{
protected:
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    ManagerScope<RenderSettings> m_RenderSettings{kRenderSettingsSlot};
    ReflectionProbes& m_Manager = *ReflectionProbes::Get();

    void SetUp() override
    {
        ASSERT_TRUE(m_Quality->GetCurrent().realtimeReflectionProbes);
        ASSERT_EQ(m_RenderSettings->GetReflectionBounces(), 1);
    }
    void TearDown() override { m_Manager.FreeAvailableContexts(true); }

    // Updates until the probe has a finished capture: the number of updates it took (0 when
    // limit updates did not finish it).
    int UpdatesUntilPublished(ReflectionProbe& probe, int limit = 20)
    {
        for (int update = 1; update <= limit; ++update)
        {
            ReflectionProbes::Update();
            if (probe.HasRealtimeResult())
                return update;
        }
        return 0;
    }
};
}

TEST(ReflectionProbe, ANewProbeHasTheDocumentedDefaults)
{
    ProbeObject probe("Defaults", false);
    probe->Reset();
    EXPECT_EQ(probe->GetProbeType(), 0);
    EXPECT_EQ(probe->GetMode(), 0);
    EXPECT_EQ(probe->GetResolution(), 128);
    EXPECT_EQ(probe->GetImportance(), 1);
    EXPECT_EQ(probe->GetBoxSize(), Vector3f(10.0f, 10.0f, 10.0f));
    EXPECT_FLOAT_EQ(probe->GetNearClip(), 0.3f);
    EXPECT_FLOAT_EQ(probe->GetFarClip(), 1000.0f);
    EXPECT_FLOAT_EQ(probe->GetShadowDistance(), 100.0f);
    EXPECT_EQ(probe->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(probe->GetClearFlags(), 1u);
    EXPECT_EQ(probe->GetBackgroundColor(), ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f));
    EXPECT_TRUE(probe->GetHDR());
    EXPECT_TRUE(probe->GetUseOcclusionCulling());
    EXPECT_EQ(probe->GetRenderID(), -1);
    EXPECT_EQ(probe->GetDataIndex(), -1);
}

TEST(ReflectionProbe, ConsistencyClampsEachFieldAndNaNBecomesItsLowerBound)
{
    struct Case
    {
        const char* what;
        void (*set)(ReflectionProbe&);
        float (*get)(const ReflectionProbe&);
        float expected;
    };
    const Case cases[] = {
        {"near 0", [](ReflectionProbe& p) { p.SetNearClip(0.0f); }, [](const ReflectionProbe& p) { return p.GetNearClip(); }, 0.01f},
        {"far 0 after near 0", [](ReflectionProbe& p) { p.SetNearClip(0.0f); p.SetFarClip(0.0f); },
         [](const ReflectionProbe& p) { return p.GetFarClip(); }, 0.01f + 0.00001f},
        {"near NaN", [](ReflectionProbe& p) { p.SetNearClip(kProbeNaN); }, [](const ReflectionProbe& p) { return p.GetNearClip(); }, 0.01f},
        {"far NaN", [](ReflectionProbe& p) { p.SetFarClip(kProbeNaN); }, [](const ReflectionProbe& p) { return p.GetFarClip(); }, 0.3f + 0.00001f},
        {"resolution 1", [](ReflectionProbe& p) { p.SetResolution(1); }, [](const ReflectionProbe& p) { return float(p.GetResolution()); }, 2.0f},
        {"shadow distance -1", [](ReflectionProbe& p) { p.SetShadowDistance(-1.0f); },
         [](const ReflectionProbe& p) { return p.GetShadowDistance(); }, 0.0f},
        {"shadow distance NaN", [](ReflectionProbe& p) { p.SetShadowDistance(kProbeNaN); },
         [](const ReflectionProbe& p) { return p.GetShadowDistance(); }, 0.0f},
        {"intensity -2", [](ReflectionProbe& p) { p.SetIntensity(-2.0f); }, [](const ReflectionProbe& p) { return p.GetIntensity(); }, 0.0f},
        {"intensity NaN", [](ReflectionProbe& p) { p.SetIntensity(kProbeNaN); }, [](const ReflectionProbe& p) { return p.GetIntensity(); }, 0.0f},
        {"blend NaN", [](ReflectionProbe& p) { p.SetBlendDistance(kProbeNaN); }, [](const ReflectionProbe& p) { return p.GetBlendDistance(); }, 0.0f},
        {"importance -3", [](ReflectionProbe& p) { p.SetImportance(-3); }, [](const ReflectionProbe& p) { return float(p.GetImportance()); }, 0.0f},
    };
    for (const Case& c : cases)
    {
        ProbeObject probe("Clamped", false);
        c.set(*probe.probe);
        probe->CheckConsistency();
        EXPECT_EQ(c.get(*probe.probe), c.expected) << c.what;
    }
}

TEST(ReflectionProbe, AVersionOneIntensityIsConvertedToGammaSpace)
{
    const struct
    {
        float stored;
        float loaded;
    } cases[] = {{0.5f, 0.735357f}, {2.0f, 1.370351f}, {1.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        VersionOneProbeForm form{c.stored};
        const StoredData stored = Store(form);
        ProbeObject probe("Old", false);
        ASSERT_TRUE(ReadObjectTolerantly(*probe.probe, stored));
        EXPECT_NEAR(probe->GetIntensity(), c.loaded, 1e-6f) << c.stored;
        EXPECT_EQ(probe->GetMode(), 2);
        EXPECT_EQ(probe->GetResolution(), 64);
    }
}

TEST(ReflectionProbe, VersionTwoRoundTripsItsFields)
{
    ProbeObject source("Source", false);
    source->SetMode(1);
    source->SetBoxSize(Vector3f(14.0f, 6.0f, 28.0f));
    source->SetImportance(7);
    source->SetIntensity(0.5f);
    source->SetCullingMask(0xFFFFFEFFu);
    source->SetBoxProjection(true);
    const StoredData stored = StoreObject(*source.probe);
    ProbeObject copy("Copy", false);
    ASSERT_TRUE(ReadObjectTolerantly(*copy.probe, stored));
    EXPECT_EQ(copy->GetMode(), 1);
    EXPECT_EQ(copy->GetBoxSize(), Vector3f(14.0f, 6.0f, 28.0f));
    EXPECT_EQ(copy->GetImportance(), 7);
    EXPECT_FLOAT_EQ(copy->GetIntensity(), 0.5f) << "version 2 keeps the intensity as it is";
    EXPECT_EQ(copy->GetCullingMask(), 0xFFFFFEFFu);
    EXPECT_TRUE(copy->GetBoxProjection());
}

TEST(ReflectionProbe, TheTextureFollowsTheModeAndAnUnknownModeIsAnError)
{
    ProbeObject probe("Textures", false);
    probe->SetBakedTexture(PPtr<Texture>(1234));
    probe->SetCustomBakedTexture(PPtr<Texture>(5678));
    probe->SetMode(0);
    EXPECT_EQ(probe->GetTextureInstanceID(), 1234);
    probe->SetMode(2);
    EXPECT_EQ(probe->GetTextureInstanceID(), 5678);
    probe->SetMode(1);
    EXPECT_EQ(probe->GetTextureInstanceID(), 1234) << "a realtime probe before its first capture shows its baked texture";
    LogCapture log;
    probe->SetMode(7);
    EXPECT_EQ(probe->GetTextureInstanceID(), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unknown probe mode: 7");
    EXPECT_EQ(log.Entries()[0].mode, kError);
}

TEST(ReflectionProbe, ARealtimeProbeLoadedWithoutHDRRenderTargetsTurnsHDROff)
{
    GraphicsCaps& caps = GraphicsCaps::Instance();
    const int32_t format = GetGraphicsFormatOfRenderTextureFormat(ResolveRenderTextureFormat(kRTFormatDefaultHDR), false);
    ASSERT_GT(format, 0);
    const uint32_t saved = caps.formatUsage[format];
    const struct
    {
        int32_t mode;
        bool renderable;
        bool hdr;
        size_t warnings;
    } cases[] = {{1, false, false, 1}, {1, true, true, 0}, {0, false, true, 0}};
    for (const auto& c : cases)
    {
        caps.formatUsage[format] = c.renderable ? saved | (1u << 3) : saved & ~(1u << 3);
        ProbeObject probe("Hdr", false);
        probe->SetMode(c.mode);
        probe->SetHDR(true);
        LogCapture log;
        probe->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(probe->GetHDR(), c.hdr) << c.mode << c.renderable;
        ASSERT_EQ(log.Entries().size(), c.warnings);
        if (c.warnings > 0)
        {
            EXPECT_EQ(log.Entries()[0].message, "HDR Render Texture not supported, disabling HDR on reflection probe.");
        }
    }
    caps.formatUsage[format] = saved;
}

TEST(ReflectionProbe, TheBoxIsCentredAtThePositionPlusTheUnrotatedOffset)
{
    ProbeObject probe("Box", false);
    probe.transform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Quaternionf turned;
    LookRotationToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), turned);
    probe.transform().SetRotation(turned);
    probe->SetBoxOffset(Vector3f(0.0f, 0.0f, 5.0f));
    probe->SetBoxSize(Vector3f(-4.0f, 2.0f, 6.0f));
    EXPECT_EQ(probe->GetBoxCenter(), Vector3f(1.0f, 2.0f, 8.0f));
    EXPECT_EQ(probe->GetBoxExtents(), Vector3f(2.0f, 1.0f, 3.0f));
}

TEST_F(ReflectionProbesManagerTest, EnabledProbesAreListedAndOnlyCubeProbesGetDataSlots)
{
    ProbeObject cube("Cube");
    ProbeObject flat("Flat", false);
    flat->SetProbeType(1);
    flat.owner->Activate();
    ProbeObject other("Other", false);
    other->SetProbeType(2);
    other.owner->Activate();
    cube.transform().SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    cube->SetBoxSize(Vector3f(14.0f, 6.0f, 28.0f));
    cube->SetImportance(3);
    EXPECT_TRUE(m_Manager.IsRegistered(*cube.probe));
    EXPECT_TRUE(m_Manager.IsRegistered(*flat.probe));
    m_Manager.RebuildProbeData();
    const ReflectionProbesData& data = m_Manager.GetProbeData();
    ASSERT_EQ(data.data.size(), 1u);
    EXPECT_EQ(cube->GetDataIndex(), 0);
    EXPECT_EQ(flat->GetDataIndex(), 0) << "a probe of another type gets index 0 but no slot";
    EXPECT_EQ(other->GetDataIndex(), 0);
    EXPECT_EQ(data.bounds[0].m_Center, Vector3f(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(data.bounds[0].m_Extent, Vector3f(7.0f, 3.0f, 14.0f));
    EXPECT_EQ(data.data[0].importance, 3);
    EXPECT_EQ(data.data[0].probeInstanceID, cube->GetInstanceID());
    EXPECT_EQ(data.data[0].textureInstanceID, 0) << "no texture falls back to the black cube";
    EXPECT_TRUE(std::isinf(data.defaults.slots[0].extents.x));

    // Releasing the flat probe's texture must not rewrite the cube probe's slot 0.
    const ProbeData before = data.data[0];
    flat->SetBakedTexture(PPtr<Texture>(4321));
    flat->ReleaseRealtimeTexture();
    EXPECT_EQ(data.data[0].textureInstanceID, before.textureInstanceID);

    cube.owner->Deactivate(kDefaultAwakeFromLoad);
    EXPECT_FALSE(m_Manager.IsRegistered(*cube.probe));
    EXPECT_EQ(cube->GetDataIndex(), -1);
}

TEST_F(ReflectionProbesManagerTest, TheTimeSlicingModesFinishARefreshInEightThreeAndOneFrames)
{
    const struct
    {
        int32_t slicing;
        int updates;
    } cases[] = {{1, 8}, {0, 3}, {2, 1}};
    for (const auto& c : cases)
    {
        ProbeObject probe("Sliced", false);
        probe->SetMode(1);
        probe->SetRefreshMode(2);
        probe.owner->Activate();
        const int32_t id = m_Manager.RenderProbe(*probe.probe, c.slicing, 0, false);
        EXPECT_EQ(id, probe->GetRenderID());
        EXPECT_TRUE(probe->IsRefreshing());
        EXPECT_EQ(UpdatesUntilPublished(*probe.probe), c.updates) << c.slicing;
        EXPECT_FALSE(probe->IsRefreshing());
        ASSERT_NE(probe->GetRealtimeTexture(), nullptr);
        EXPECT_EQ(probe->GetRealtimeTexture()->GetUpdateCount(), 1);
        EXPECT_EQ(probe->GetTextureInstanceID(), probe->GetRealtimeTexture()->GetInstanceID());
        EXPECT_EQ(m_Manager.GetProbeData().data[size_t(probe->GetDataIndex())].textureInstanceID, probe->GetRealtimeTexture()->GetInstanceID());
        EXPECT_TRUE(m_Manager.GetSlicedSteps().empty());
        EXPECT_TRUE(m_Manager.GetFullRefreshes().empty());
    }
}

TEST_F(ReflectionProbesManagerTest, AContinuousProbeIsNotRequestedAgainWhileItsRefreshRuns)
{
    ProbeObject probe("Continuous", false);
    probe->SetMode(1);
    probe->SetRefreshMode(1);
    probe->SetTimeSlicingMode(0);
    probe.owner->Activate();
    ASSERT_EQ(m_Manager.GetFullRefreshes().size(), 1u) << "enabling a continuous probe asks for a full refresh";
    ReflectionProbes::Update();
    EXPECT_TRUE(probe->HasRealtimeResult());
    // Next frame the probe asks again: three sliced steps, and no more while they run.
    ReflectionProbes::Update();
    EXPECT_EQ(m_Manager.GetSlicedSteps().size(), 2u);
    ReflectionProbes::Update();
    EXPECT_EQ(m_Manager.GetSlicedSteps().size(), 1u);
    EXPECT_TRUE(ReflectionProbes::Update()) << "the third step publishes";
    EXPECT_TRUE(m_Manager.GetSlicedSteps().empty());
}

TEST_F(ReflectionProbesManagerTest, AProbeRefreshedOnceWaitsForTheRealtimeGIOutputs)
{
    OutputsEnlighten enlighten;
    IEnlighten* previous = GetIEnlighten();
    SetIEnlighten(&enlighten);
    ProbeObject probe("Awake", false);
    probe->SetMode(1);
    probe->SetRefreshMode(0);
    probe.owner->Activate();
    probe->OnAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(m_Manager.GetFullRefreshes().size(), 1u);
    ReflectionProbes::Update();
    ReflectionProbes::Update();
    EXPECT_FALSE(probe->HasRealtimeResult());
    EXPECT_EQ(m_Manager.GetFullRefreshes().size(), 1u);
    enlighten.ready = true;
    ReflectionProbes::Update();
    EXPECT_TRUE(probe->HasRealtimeResult());
    EXPECT_TRUE(m_Manager.GetFullRefreshes().empty());
    SetIEnlighten(previous);
}

TEST_F(ReflectionProbesManagerTest, RequestsWaitWhileTheQualityLevelTurnsRealtimeProbesOff)
{
    for (QualitySetting& level : m_Quality->GetLevels())
        level.realtimeReflectionProbes = false;
    ProbeObject probe("Waiting", false);
    probe->SetMode(1);
    probe.owner->Activate();
    m_Manager.RenderProbe(*probe.probe, 2, 0, false);
    ReflectionProbes::Update();
    EXPECT_EQ(m_Manager.GetRealtimeQuality(), 0);
    EXPECT_EQ(m_Manager.GetFullRefreshes().size(), 1u);
    EXPECT_FALSE(probe->HasRealtimeResult());
}

TEST_F(ReflectionProbesManagerTest, BouncesZeroCaptureNothingAndTwoPublishTwice)
{
    const struct
    {
        int32_t bounces;
        bool result;
        int updateCount;
    } cases[] = {{0, false, 0}, {2, true, 2}};
    for (const auto& c : cases)
    {
        m_RenderSettings->SetReflectionBounces(c.bounces);
        ProbeObject probe("Bounced", false);
        probe->SetMode(1);
        probe->SetRefreshMode(2);
        probe.owner->Activate();
        m_Manager.RenderProbe(*probe.probe, 2, 0, false);
        ReflectionProbes::Update();
        EXPECT_EQ(probe->HasRealtimeResult(), c.result) << c.bounces;
        EXPECT_TRUE(m_Manager.GetFullRefreshes().empty());
        const int count = probe->GetRealtimeTexture() != nullptr ? probe->GetRealtimeTexture()->GetUpdateCount() : 0;
        EXPECT_EQ(count, c.updateCount) << c.bounces;
    }
}

TEST_F(ReflectionProbesManagerTest, DisabledProbesAndSchedulingDuringTheStepsAreWarnings)
{
    ProbeObject probe("Warned", false);
    probe->SetMode(1);
    {
        LogCapture log;
        EXPECT_EQ(m_Manager.RenderProbe(*probe.probe, 0, 0, false), -1);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Attempting to update a disabled Reflection Probe. Action will be ignored.");
        EXPECT_EQ(log.Entries()[0].mode, kScriptingWarning);
    }
    EXPECT_TRUE(m_Manager.GetSlicedSteps().empty());
    probe.owner->Activate();
    // A script of the captured scene asks for a refresh from inside the capture.
    struct Recursion : NullEnlighten
    {
        ReflectionProbe* probe = nullptr;
        bool AreOutputsReady() override
        {
            ReflectionProbes::Get()->ScheduleRefresh(ReflectionProbes::kRefreshFaces, *probe, 63);
            return true;
        }
    } recursion;
    recursion.probe = probe.probe;
    IEnlighten* previous = GetIEnlighten();
    SetIEnlighten(&recursion);
    m_Manager.RenderProbe(*probe.probe, 2, 0, false);
    {
        LogCapture log;
        ReflectionProbes::Update();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Reflection Probe 'Warned' cannot schedule a refresh at this point. Recursive rendering has been detected.");
    }
    SetIEnlighten(previous);
    EXPECT_TRUE(m_Manager.GetSlicedSteps().empty()) << "nothing was queued from inside the walk";
    EXPECT_TRUE(probe->HasRealtimeResult());
}

TEST_F(ReflectionProbesManagerTest, AProbeDisabledWhileTheStepsRunHasItsRequestsDroppedAndNoOtherSkipped)
{
    ProbeObject first("First", false);
    ProbeObject second("Second", false);
    ProbeObject third("Third", false);
    for (ProbeObject* p : {&first, &second, &third})
    {
        p->probe->SetMode(1);
        p->probe->SetRefreshMode(2);
        p->owner->Activate();
    }
    // The first probe's full refresh disables the second (as a script reacting to it would);
    // the third's full refresh still runs once, and the second's sliced steps are dropped.
    struct Disabler : NullEnlighten
    {
        GameObject* victim = nullptr;
        int asked = 0;
        bool AreOutputsReady() override
        {
            if (asked++ == 0)
                victim->Deactivate(kDefaultAwakeFromLoad);
            return true;
        }
    } disabler;
    disabler.victim = second.owner;
    m_Manager.RenderProbe(*first.probe, 2, 0, false);
    m_Manager.RenderProbe(*second.probe, 2, 0, false);
    m_Manager.RenderProbe(*third.probe, 2, 0, false);
    m_Manager.RenderProbe(*second.probe, 0, 0, true);
    IEnlighten* previous = GetIEnlighten();
    SetIEnlighten(&disabler);
    ReflectionProbes::Update();
    SetIEnlighten(previous);
    EXPECT_TRUE(first->HasRealtimeResult());
    EXPECT_FALSE(second->HasRealtimeResult());
    EXPECT_TRUE(third->HasRealtimeResult());
    EXPECT_EQ(third->GetRealtimeTexture()->GetUpdateCount(), 1) << "run once, not repeated";
    EXPECT_TRUE(m_Manager.GetFullRefreshes().empty());
    EXPECT_TRUE(m_Manager.GetSlicedSteps().empty()) << "the removed probe's sliced steps went after the walk";
    for (ReflectionProbeRenderContext* context : m_Manager.GetRenderContexts())
        EXPECT_TRUE(context->available);
}

TEST_F(ReflectionProbesManagerTest, EqualConfigurationsShareAPooledContextAndResolutionsAreClamped)
{
    ProbeObject a("A", false);
    ProbeObject b("B", false);
    ProbeObject c("C", false);
    c->SetResolution(64);
    ReflectionProbeRenderContext* first = m_Manager.GetRenderContext(*a.probe);
    ReflectionProbeRenderContext* other = m_Manager.GetRenderContext(*c.probe);
    EXPECT_NE(first, other);
    EXPECT_FALSE(first->available);
    first->available = true;
    EXPECT_EQ(m_Manager.GetRenderContext(*b.probe), first) << "a free context of the same key is reused";
    EXPECT_NE(m_Manager.GetRenderContext(*a.probe), first) << "a context in use is not";
    ASSERT_NE(first->captureTexture, nullptr);
    EXPECT_EQ(first->captureTexture->GetWidth(), 128);
    EXPECT_EQ(first->captureTexture->GetDimension(), kTexDimCUBE);
    EXPECT_EQ(first->captureTexture->GetHideFlags(), 61u);
    for (ReflectionProbeRenderContext* context : m_Manager.GetRenderContexts())
        context->available = true;

    const struct
    {
        int32_t resolution;
        int size;
        const char* message;
    } sizes[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'A' will use this resolution instead when baking the cubemap."},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'A' will use this resolution instead when baking the cubemap."},
    };
    for (const auto& s : sizes)
    {
        a->SetResolution(s.resolution);
        LogCapture log;
        RenderTexture* texture = m_Manager.CreateProbeTexture(*a.probe, false);
        EXPECT_EQ(texture->GetWidth(), s.size);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, s.message);
        DestroyObjectImmediately(texture);
    }
}

TEST_F(ReflectionProbesManagerTest, TheCaptureCameraIsAHiddenDisabledProbeCamera)
{
    Camera* camera = m_Manager.GetProbesCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(m_Manager.GetProbesCamera(), camera);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera->GetCameraType(), 16);
    EXPECT_EQ(std::string(camera->GetGameObject().GetName()), "Reflection Probes Camera");
    EXPECT_EQ(camera->GetGameObject().GetHideFlags(), 61u);
}

TEST_F(ReflectionProbesManagerTest, CullingMovesThePlanesIntoARotatedProbesFrame)
{
    // A long box (10 deep) turned so that its depth runs along X reaches a plane at x = 13 from
    // x = 10; unturned it would not, nor does the probe at x = -10.
    ProbeObject near("Near");
    ProbeObject far("Far");
    near.transform().SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    far.transform().SetPosition(Vector3f(-10.0f, 0.0f, 0.0f));
    Quaternionf turned;
    LookRotationToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), turned);
    near.transform().SetRotation(turned);
    for (ProbeObject* p : {&near, &far})
        p->probe->SetBoxSize(Vector3f(2.0f, 2.0f, 10.0f));
    m_Manager.RebuildProbeData();
    ReflectionProbesData& data = m_Manager.GetProbeData();
    ASSERT_EQ(data.data.size(), 2u);
    Plane plane;
    plane.normal = Vector3f(1.0f, 0.0f, 0.0f);
    plane.distance = -13.0f;
    std::vector<int32_t> candidates(40);
    for (size_t i = 0; i < candidates.size(); ++i)
        candidates[i] = int32_t(i % 2);
    std::vector<int32_t> visible(candidates.size());
    int32_t visibleCount = -1;
    JobFence fence;
    ReflectionProbes::CullProbes(fence, &plane, 1, data, candidates.data(), int32_t(candidates.size()), visible.data(), &visibleCount);
    SyncFence(fence);
    ASSERT_EQ(visibleCount, 20);
    const int32_t nearIndex = int32_t(near->GetDataIndex());
    for (int32_t i = 0; i < visibleCount; ++i)
        EXPECT_EQ(visible[size_t(i)], nearIndex);

    CullResults results;
    const int32_t order[2] = {1, 0};
    const int32_t seen[1] = {nearIndex};
    ReflectionProbes::BuildVisibleProbes(results, data, order, 2, seen, 1);
    ASSERT_EQ(results.visibleReflectionProbes.size(), 2u);
    EXPECT_EQ(results.visibleReflectionProbes[0].probeIndex, 1);
    EXPECT_EQ(results.visibleReflectionProbes[0].visible, nearIndex == 1 ? 1 : 0);
    EXPECT_EQ(results.visibleReflectionProbes[1].visible, nearIndex == 0 ? 1 : 0);
}

namespace
{
// A fresh anchor manager for the test, the engine's one back afterwards.
class ProbeAnchorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReflectionProbeAnchorManager::CleanupClass();
        ReflectionProbeAnchorManager::InitializeClass();
    }
    void TearDown() override
    {
        ReflectionProbeAnchorManager::CleanupClass();
        ReflectionProbeAnchorManager::InitializeClass();
    }
    ReflectionProbeAnchorManager& anchors() { return GetReflectionProbeAnchorManager(); }
};

GameObject* MakeAnchorObject(const char* name, const Vector3f& position)
{
    GameObject* owner = CreateGameObject(name, true, "Transform", nullptr);
    owner->GetTransformPtr()->SetPosition(position);
    return owner;
}
}

TEST_F(ProbeAnchorTest, AnAnchorStaysWhileOneRegistrationRemainsAndFollowsItsTransform)
{
    GameObject* owner = MakeAnchorObject("Anchor", Vector3f(1, 2, 3));
    Transform& transform = *owner->GetTransformPtr();
    const int32_t id = transform.GetInstanceID();
    anchors().RegisterAnchor(id);
    anchors().RegisterAnchor(id);
    anchors().RegisterAnchor(0);
    EXPECT_EQ(anchors().GetRendererCount(id), 2);
    EXPECT_EQ(anchors().GetAnchorCount(), 1);
    EXPECT_FALSE(anchors().IsPending(id));
    EXPECT_EQ(anchors().GetAnchorPosition(&transform), Vector3f(1, 2, 3));

    transform.SetPosition(Vector3f(4, 5, 6));
    anchors().UpdateChangedAnchors();
    EXPECT_EQ(anchors().GetAnchorPosition(&transform), Vector3f(4, 5, 6));

    anchors().UnregisterAnchor(id);
    EXPECT_EQ(anchors().GetRendererCount(id), 1);
    anchors().UnregisterAnchor(id);
    EXPECT_EQ(anchors().GetAnchorCount(), 0);
    anchors().UnregisterAnchor(id);
    EXPECT_EQ(anchors().GetRendererCount(id), 0) << "an unregistered anchor is ignored";
    DestroyObjectImmediately(owner);
}

// Enough moved transforms for the change collection to run as jobs: each anchor, a child of one of
// eight moved roots, takes its world position from its hierarchy in the job that collects it.
TEST_F(ProbeAnchorTest, MovedAnchorsOfLargeHierarchiesTakeTheirPositionsInTheCollectionJobs)
{
    constexpr int kRoots = 8, kChildren = 1040;
    std::vector<GameObject*> roots;
    std::vector<Transform*> anchorsOfRoots;
    for (int r = 0; r < kRoots; ++r)
    {
        GameObject* root = MakeAnchorObject("Root", Vector3f(float(r), 0, 0));
        roots.push_back(root);
        for (int c = 0; c < kChildren; ++c)
        {
            GameObject* child = MakeAnchorObject("Child", Vector3f(0, 0, 0));
            child->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
            child->GetTransformPtr()->SetLocalPosition(Vector3f(0, float(c), 0));
            if (c == kChildren - 1)
                anchorsOfRoots.push_back(child->GetTransformPtr());
        }
    }
    for (Transform* anchor : anchorsOfRoots)
        anchors().RegisterAnchor(anchor->GetInstanceID());
    anchors().UpdateChangedAnchors();
    for (int r = 0; r < kRoots; ++r)
    {
        roots[size_t(r)]->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
        roots[size_t(r)]->GetTransformPtr()->SetPosition(Vector3f(float(r), 0, 10));
    }
    anchors().UpdateChangedAnchors();
    for (int r = 0; r < kRoots; ++r)
        EXPECT_EQ(anchors().GetAnchorPosition(anchorsOfRoots[size_t(r)]), Vector3f(float(r), 2.0f * float(kChildren - 1), 10)) << r;
    for (GameObject* root : roots)
        DestroyObjectImmediately(root);
}

TEST_F(ProbeAnchorTest, AnAnchorNotAliveWaitsAndADestroyedOneWaitsAgain)
{
    const int32_t missing = AllocateRuntimeInstanceID();
    anchors().RegisterAnchor(missing);
    EXPECT_TRUE(anchors().IsPending(missing));
    anchors().UpdateChangedAnchors();
    EXPECT_TRUE(anchors().IsPending(missing)) << "no transform has the ID yet";
    anchors().UnregisterAnchor(missing);
    EXPECT_FALSE(anchors().IsPending(missing));

    // A moved parent moves the registered child's cached position.
    GameObject* child = MakeAnchorObject("Child", Vector3f(1, 0, 0));
    GameObject* parent = MakeAnchorObject("Parent", Vector3f(10, 0, 0));
    Transform& transform = *child->GetTransformPtr();
    const int32_t id = transform.GetInstanceID();
    transform.SetParent(parent->GetTransformPtr(), false);
    anchors().RegisterAnchor(id);
    EXPECT_EQ(anchors().GetAnchorPosition(&transform), Vector3f(11, 0, 0));
    parent->GetTransformPtr()->SetPosition(Vector3f(20, 0, 0));
    anchors().UpdateChangedAnchors();
    EXPECT_EQ(anchors().GetAnchorPosition(&transform), Vector3f(21, 0, 0));

    // Destroyed, the anchor waits for a transform of its ID again.
    DestroyObjectImmediately(parent);
    EXPECT_TRUE(anchors().IsPending(id));
    anchors().UpdateChangedAnchors();
    EXPECT_TRUE(anchors().IsPending(id));
    EXPECT_EQ(anchors().GetRendererCount(id), 1);
    anchors().UnregisterAnchor(id);
    EXPECT_FALSE(anchors().IsPending(id));
    EXPECT_EQ(anchors().GetAnchorCount(), 0);
}

TEST_F(ReflectionProbesManagerTest, TheAnchorProbeDataNamesTheAnchorsCubeProbeOrMovesTheBox)
{
    ReflectionProbeAnchorManager& anchors = GetReflectionProbeAnchorManager();
    const AABB rendererBounds(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    AABB box;
    uint16_t index = 0;
    uint16_t importance = 0;
    anchors.GetAnchorProbeData(nullptr, rendererBounds, box, index, importance);
    EXPECT_EQ(box.m_Center, rendererBounds.m_Center);
    EXPECT_EQ(index, 0xFFFF);
    EXPECT_EQ(importance, 0xFFFF);

    GameObject* plain = MakeAnchorObject("Plain", Vector3f(5, 0, 0));
    anchors.RegisterAnchor(plain->GetTransformPtr()->GetInstanceID());
    anchors.GetAnchorProbeData(plain->GetTransformPtr(), rendererBounds, box, index, importance);
    EXPECT_EQ(box.m_Center, Vector3f(5, 0, 0));
    EXPECT_EQ(box.m_Extent, rendererBounds.m_Extent);
    EXPECT_EQ(index, 0xFFFF);
    anchors.UnregisterAnchor(plain->GetTransformPtr()->GetInstanceID());
    DestroyObjectImmediately(plain);

    ProbeObject first("First");
    ProbeObject second("Second");
    second->SetImportance(4);
    m_Manager.RebuildProbeData();
    anchors.GetAnchorProbeData(&second.transform(), rendererBounds, box, index, importance);
    EXPECT_EQ(box.m_Center, rendererBounds.m_Center);
    EXPECT_EQ(index, uint16_t(second->GetDataIndex()));
    EXPECT_EQ(importance, 4);
    second->SetProbeType(1);
    anchors.GetAnchorProbeData(&second.transform(), rendererBounds, box, index, importance);
    EXPECT_EQ(index, 0xFFFF) << "a flat probe is no anchor probe";
}

TEST_F(ReflectionProbesManagerTest, ACamerasCullingListsItsScenesProbesAndItsSnapshotCopiesTheFrame)
{
    GameObject* cameraObject = CreateGameObject("Probe Culler", true, "Transform", "Camera", nullptr);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->SetFar(100.0f);
    ProbeObject ahead("Ahead");
    ProbeObject behind("Behind");
    ahead.transform().SetPosition(Vector3f(0, 0, 20));
    behind.transform().SetPosition(Vector3f(0, 0, -20));
    for (ProbeObject* p : {&ahead, &behind})
        p->probe->SetBoxSize(Vector3f(2, 2, 2));
    m_Manager.RebuildProbeData();
    {
        CullResults results;
        camera->Cull(results);
        ASSERT_EQ(results.visibleReflectionProbes.size(), 2u);
        for (const VisibleReflectionProbe& probe : results.visibleReflectionProbes)
        {
            const bool isAhead = probe.probeIndex == ahead->GetDataIndex();
            EXPECT_EQ(probe.visible, isAhead ? 1 : 0) << probe.probeIndex;
            EXPECT_EQ(probe.data.probeInstanceID, isAhead ? ahead->GetInstanceID() : behind->GetInstanceID());
        }
        SharedRendererScene* scene = results.GetSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->reflectionProbeData.data.size(), 2u);
        EXPECT_EQ(scene->reflectionProbeData.bounds[size_t(ahead->GetDataIndex())].m_Center, Vector3f(0, 0, 20));
        EXPECT_TRUE(std::isinf(scene->reflectionProbeData.defaults.slots[0].extents.x));
    }
    DestroyObjectImmediately(cameraObject);
}

TEST_F(ReflectionProbesManagerTest, ACaptureUsesTheProbesShadowDistanceAndAFlatOneFramesItsScale)
{
    Camera* camera = m_Manager.GetProbesCamera();
    ASSERT_NE(camera, nullptr);
    m_Quality->SetCurrentShadowDistance(40.0f);
    ProbeObject cube("Cube");
    cube->SetShadowDistance(0.0f);
    cube->SetNearClip(0.5f);
    cube.transform().SetPosition(Vector3f(1, 2, 3));
    ReflectionProbeRenderContext* context = m_Manager.GetRenderContext(*cube.probe);
    ASSERT_NE(context, nullptr);
    RenderReflectionProbeFaces(*camera, *context, cube.probe, 63, false);
    EXPECT_FLOAT_EQ(m_Quality->GetCurrentShadowDistance(), 40.0f) << "the quality level's distance comes back";
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.5f);
    EXPECT_EQ(camera->GetGameObject().GetTransformPtr()->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(GetReflectionProbeCapturesInProgress(), 0);

    ProbeObject flat("Flat", false);
    flat->SetProbeType(1);
    flat->SetNearClip(0.5f);
    flat.transform().SetPosition(Vector3f(0, 1, 0));
    flat.transform().SetLocalScale(Vector3f(4, 2, 1));
    flat.owner->Activate();
    RenderReflectionProbeFaces(*camera, *context, flat.probe, 63, true);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 2.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);
    EXPECT_EQ(camera->GetGameObject().GetTransformPtr()->GetPosition(), Vector3f(0, 1, 0.5f)) << "the near clip along the probe's forward axis";
    EXPECT_FLOAT_EQ(m_Quality->GetCurrentShadowDistance(), 40.0f);

    // A probe of another type is not captured: the camera keeps what the flat capture set.
    ProbeObject other("Other", false);
    other->SetProbeType(2);
    other.owner->Activate();
    RenderReflectionProbeFaces(*camera, *context, other.probe, 63, false);
    EXPECT_TRUE(camera->GetOrthographic());
    context->available = true;
}
