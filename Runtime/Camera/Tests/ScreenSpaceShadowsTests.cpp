// The screen-space collection's choices: soft filtering, the lit passes' shadow keywords and the
// collector pass by its filter tag.
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace
{
// These tests call the free functions declared in ScreenSpaceShadows.h and compare what they
// return, or what they leave in a keyword set or the log, with expected values. The decision tests
// run through tables whose rows carry a text that is shown on failure. Device abilities are not
// arguments of those functions, so the tests set them through a GraphicsCapsScope before calling.
// The collector and camera tests first build a small object to query, and the reporting test
// depends on the order of its calls, because a message counts only the first time.
TEST(ScreenSpaceShadows, SoftShadowsNeedTheBuildTheDeviceAndTheQualityLevel)
{
    GraphicsCapsScope caps;
    struct Case
    {
        const char* what;
        bool hasShadows, hasSoft, deviceDisables;
        // The rows use 2 for soft and 1 for hard shadows; the table for collecting also has 0 for
        // shadows off.
        int32_t quality;
        float distance;
        bool expected;
    };
    // Rows after the first change exactly one input of the passing row, so a failing row points at
    // one condition. For example, quality 2 becoming 1 is alone enough to turn true into false.
    const Case cases[] = {
        {"all on", true, true, false, 2, 40.0f, true},
        {"not built with shadows", false, true, false, 2, 40.0f, false},
        {"not built with soft shadows", true, false, false, 2, 40.0f, false},
        {"the device disables them", true, true, true, 2, 40.0f, false},
        {"hard shadows in the quality level", true, true, false, 1, 40.0f, false},
        {"no shadow distance", true, true, false, 2, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // Written for each row, true or false. Left at true by the fourth row, it would make the
        // last two give false whatever their quality or distance.
        caps.Caps().disableScreenSpaceShadows = c.deviceDisables;
        EXPECT_EQ(SoftShadowsEnabled(c.hasShadows, c.hasSoft, c.quality, c.distance), c.expected) << c.what;
    }
}

TEST(ScreenSpaceShadows, ExactlyOneShadowTypeKeywordAndTheSoftAndSphereOnesByTheLight)
{
    struct Case
    {
        const char* what;
        // In the rows, light type 0 is spot, 1 directional and 2 point; shadow type 1 is hard and
        // 2 soft; projection 1 is the stable fit and 0 the close one.
        int32_t lightType, shadowType, projection;
        bool screenSpace, soft;
        // The complete set for the range from depth to split spheres: a keyword in that range but
        // not listed here must end up off.
        std::vector<int> expected;
    };
    // Soft needs both the light's shadow type 2 and the soft flag: the first row has the flag with
    // type 1, the third has type 2 without the flag, and neither expects the soft keyword. The
    // spot row has projection 1 yet expects no split spheres.
    const Case cases[] = {
        {"directional, collected, stable, hard", 1, 1, 1, true, true, {kShaderKeywordShadowsScreen, kShaderKeywordShadowsSplitSpheres}},
        {"directional, collected, stable, soft", 1, 2, 1, true, true,
         {kShaderKeywordShadowsScreen, kShaderKeywordShadowsSplitSpheres, kShaderKeywordShadowsSoft}},
        {"directional, close fit, soft not enabled", 1, 2, 0, true, false, {kShaderKeywordShadowsScreen}},
        {"directional, not collected", 1, 1, 0, false, false, {kShaderKeywordShadowsDepth}},
        {"spot", 0, 2, 1, false, true, {kShaderKeywordShadowsDepth, kShaderKeywordShadowsSoft}},
        {"point", 2, 1, 1, false, true, {kShaderKeywordShadowsCube}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderKeywordSet keywords;
        // Whatever was on before gives way, other keywords stay.
        for (int k = kShaderKeywordShadowsDepth; k <= kShaderKeywordShadowsSplitSpheres; ++k)
            keywords.Enable(k);
        // Fog stands for the unrelated keywords, so its constant must lie outside the range the
        // loops walk.
        keywords.Enable(kShaderKeywordFogLinear);
        SetShadowKeywords(keywords, c.lightType, c.shadowType, c.projection, c.screenSpace, c.soft);
        for (int k = kShaderKeywordShadowsDepth; k <= kShaderKeywordShadowsSplitSpheres; ++k)
            EXPECT_EQ(keywords.IsEnabled(k), std::find(c.expected.begin(), c.expected.end(), k) != c.expected.end()) << k;
        EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordFogLinear));
        // Turned on only now, because the loops above stop at split spheres. Clearing must remove
        // this one too, hence the longer range below.
        keywords.Enable(kShaderKeywordShadowsSingleCascade);
        ClearShadowKeywords(keywords);
        for (int k = kShaderKeywordShadowsDepth; k <= kShaderKeywordShadowsSingleCascade; ++k)
            EXPECT_FALSE(keywords.IsEnabled(k)) << k;
        EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordFogLinear));
    }
}

// A collector sub-shader whose passes carry these filter tags ("" for none).
struct Collector
{
    Tessik::SubShader subShader;
    // Passes are added in list order, so a filter's position is the pass index the tests expect:
    // the second name becomes pass 1.
    explicit Collector(const std::vector<const char*>& filters)
    {
        for (const char* filter : filters)
        {
            Tessik::Pass* pass = ZELKO_NEW(Tessik::Pass, kMemShader)(Tessik::Pass::kKindNormal, 0);
            // A pass without a filter gets no ShadowmapFilter entry at all, rather than one with
            // an empty name.
            if (filter[0] != '\0')
                pass->GetTags()[GetShaderTagID("ShadowmapFilter")] = GetShaderTagID(filter);
            subShader.AddPass(pass);
        }
    }
};

TEST(ScreenSpaceShadows, TheCollectorPassFollowsSoftnessAndTheInverseProjection)
{
    // The four combinations of softness and inverse projection lead to four different indices
    // here, so no wrong choice can pass by coincidence.
    const Collector full({"", "PCF_SOFT", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", "HardShadow_FORCE_INV_PROJECTION_IN_PS"});
    const Collector hardOnly({"", "PCF_SOFT"});
    struct Case
    {
        const char* what;
        const Collector& collector;
        bool soft, inverse;
        int expected;
    };
    // When no pass offers both, softness wins over the inverse projection: soft with inverse on
    // hardOnly gives pass 1, while hard with inverse falls back to pass 0.
    const Case cases[] = {
        {"hard", full, false, false, 0},
        {"soft", full, true, false, 1},
        {"soft, inverse projection", full, true, true, 2},
        {"hard, inverse projection", full, false, true, 3},
        {"soft, inverse projection, no such pass: soft", hardOnly, true, true, 1},
        {"hard, inverse projection, no such pass: pass 0", hardOnly, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseScreenSpaceShadowPass(c.collector.subShader, c.soft, c.inverse), c.expected) << c.what;
}

TEST(ScreenSpaceShadows, CollectingIsPossibleWithTheBuildEachDeviceCapabilityAndTheQualityLevel)
{
    GraphicsCapsScope caps;
    struct Case
    {
        const char* what;
        bool hasShadows, depthTexture, compare, target;
        int32_t quality;
        float distance;
        bool expected;
    };
    // Quality 1 is enough here, unlike for soft filtering, so two rows pass. The others each
    // change one input of the first.
    const Case cases[] = {
        {"all on, hard shadows", true, true, true, true, 1, 40.0f, true},
        {"all on, soft shadows", true, true, true, true, 2, 40.0f, true},
        {"not built with shadows", false, true, true, true, 1, 40.0f, false},
        {"no sampled depth texture", true, false, true, true, 1, 40.0f, false},
        {"no comparison sampling", true, true, false, true, 1, 40.0f, false},
        {"no screen-sized target", true, true, true, false, 1, 40.0f, false},
        {"shadows off in the quality level", true, true, true, true, 0, 40.0f, false},
        {"no shadow distance", true, true, true, true, 1, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        caps.Caps().hasScreenSpaceShadowDepthTexture = c.depthTexture;
        caps.Caps().hasScreenSpaceShadowCompare = c.compare;
        caps.Caps().hasScreenSpaceShadowTarget = c.target;
        // The device's answer leaves out build, quality and distance: with quality 0 it is still
        // true, while the next check expects false.
        EXPECT_EQ(DeviceSupportsScreenSpaceShadows(), c.depthTexture && c.compare && c.target) << c.what;
        EXPECT_EQ(ScreenSpaceShadowsPossible(c.hasShadows, c.quality, c.distance), c.expected) << c.what;
    }
}

TEST(ScreenSpaceShadows, ACollectorTheSettingsDoNotGiveIsReportedOnce)
{
    // Only whether a material is given matters here, never what it holds.
    alignas(16) static const unsigned char s_Stand[16] = {};
    const Material* collector = reinterpret_cast<const Material*>(s_Stand);
    const char* const kMessage = "Screenspace cascaded shadow map support is disabled in graphics settings";
    // The once-only memory outlives a single call, so an earlier report of this message would
    // otherwise keep the first one here out of the log.
    ClearLogOnceMessages();
    LogCapture log;
    EXPECT_TRUE(ScreenSpaceShadowCollectorAvailable(1, collector));
    EXPECT_TRUE(log.Entries().empty());
    // Setting 0, a null material and both together share one message, so three refusals leave a
    // single entry.
    EXPECT_FALSE(ScreenSpaceShadowCollectorAvailable(0, collector));
    EXPECT_FALSE(ScreenSpaceShadowCollectorAvailable(1, nullptr));
    EXPECT_FALSE(ScreenSpaceShadowCollectorAvailable(0, nullptr));
    // An assertion that stops the test, since the next line reads entry 0.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, kMessage);
    // This forgets that the message was reported but keeps the captured entries, so the next
    // refusal raises the count from 1 to 2.
    ClearLogOnceMessages();
    EXPECT_FALSE(ScreenSpaceShadowCollectorAvailable(0, nullptr));
    EXPECT_EQ(log.Entries().size(), 2u);
}
}

// The collector inverts the projection per pixel only for a projection set by hand that is not
// affine: a camera's own projection, or an orthographic one set by hand, takes the rays.
TEST(ScreenSpaceShadows, OnlyAnExplicitNonAffineProjectionNeedsTheInverseInTheFragmentProgram)
{
    // The null pointer ends the list of component names. Camera has to be among them, as the next
    // line dereferences the query's result unchecked.
    GameObject* object = CreateGameObject("Collecting eye", true, "Transform", "Camera", nullptr);
    Camera& camera = *object->QueryComponent<Camera>();
    Matrix4x4f perspective, orthographic;
    perspective.SetPerspective(50.0f, 1.5f, 0.3f, 100.0f);
    orthographic.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.3f, 100.0f);
    EXPECT_FALSE(ScreenSpaceShadowsNeedInverseProjection(camera)) << "the camera's own projection";
    camera.SetProjectionMatrix(perspective);
    EXPECT_TRUE(ScreenSpaceShadowsNeedInverseProjection(camera)) << "a perspective projection set by hand";
    // Replaces the perspective matrix without a reset in between, so the projection is still one
    // set by hand and only the matrix's shape changes the answer.
    camera.SetProjectionMatrix(orthographic);
    EXPECT_FALSE(ScreenSpaceShadowsNeedInverseProjection(camera)) << "an orthographic projection set by hand";
    camera.ResetProjectionMatrix();
    EXPECT_FALSE(ScreenSpaceShadowsNeedInverseProjection(camera)) << "reset to the camera's own";
    // The camera reference points into this object, so nothing may use it after this call.
    DestroyObjectImmediately(object);
}
