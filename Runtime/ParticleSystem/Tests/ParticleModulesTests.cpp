#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
void ExpectSeededFromZero(const Random4& random)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(random.x[i], 0u);
        EXPECT_EQ(random.y[i], 1u);
        EXPECT_EQ(random.z[i], 1812433254u);
        EXPECT_EQ(random.w[i], 1900727103u);
    }
}

bool IsConstant(const MinMaxCurve& curve, float value)
{
    return curve.minMaxState == kMinMaxCurveConstant && curve.scalar == value && curve.minScalar == value;
}
}

TEST(ParticleModules, TheSetBuildsTwentyTwoModulesInOrderWithTheirDefaults)
{
    ParticleSystemModuleSet set(kMemParticles);
    // Stored order is declaration order but for the trail module, which comes after the lights.
    std::vector<const void*> stored;
    std::vector<bool> enabled;
    set.ForEachInModuleSetOrder([&](const ParticleSystemModule& module) {
        stored.push_back(&module);
        enabled.push_back(module.enabled);
    });
    const std::vector<const void*> expected = {&set.initial, &set.shape, &set.emission, &set.size, &set.rotation, &set.color, &set.uv, &set.velocity,
        &set.inheritVelocity, &set.force, &set.externalForces, &set.clampVelocity, &set.noise, &set.sizeBySpeed, &set.rotationBySpeed, &set.colorBySpeed,
        &set.collision, &set.trigger, &set.sub, &set.lights, &set.trail, &set.customData};
    EXPECT_EQ(stored, expected);
    EXPECT_LT(static_cast<const void*>(&set.trail), static_cast<const void*>(&set.trigger)) << "declared before the trigger module";
    for (size_t i = 0; i < enabled.size(); ++i)
        EXPECT_EQ(enabled[i], i < 3) << "only the main, shape and emission modules start enabled: " << i;

    const InitialModule& initial = set.initial;
    EXPECT_TRUE(IsConstant(initial.startLifetime, 5));
    EXPECT_TRUE(IsConstant(initial.startSpeed, 5));
    EXPECT_TRUE(IsConstant(initial.startSize, 1));
    EXPECT_TRUE(IsConstant(initial.startSizeZ, 1));
    EXPECT_TRUE(IsConstant(initial.startRotation, 0));
    EXPECT_TRUE(IsConstant(initial.gravityModifier, 0));
    EXPECT_EQ(initial.maxNumParticles, 1000);
    EXPECT_FALSE(initial.size3D);
    EXPECT_EQ(initial.startColor.minMaxState, kMinMaxGradientColor);
    EXPECT_EQ(initial.startColor.maxColor.g, 1.0f);
    ExpectSeededFromZero(initial.random);

    const EmissionModule& emission = set.emission;
    EXPECT_TRUE(IsConstant(emission.rateOverTime, 10));
    EXPECT_TRUE(IsConstant(emission.rateOverDistance, 0));
    EXPECT_EQ(emission.m_BurstCount, 0);
    for (const ParticleSystemEmissionBurst& burst : emission.m_Bursts)
    {
        EXPECT_TRUE(IsConstant(burst.countCurve, 30));
        EXPECT_EQ(burst.cycleCount, 1);
        EXPECT_EQ(burst.repeatInterval, 0.01f);
    }

    EXPECT_EQ(set.color.gradient.minMaxState, kMinMaxGradientGradient);
    ASSERT_NE(set.color.gradient.maxGradient, nullptr);
    EXPECT_EQ(set.color.gradient.maxGradient->keys[1].r, 1.0f);
    EXPECT_EQ(set.colorBySpeed.range[1], 1.0f);
    EXPECT_EQ(set.uv.frameOverTime.minMaxState, kMinMaxCurveCurve);
    EXPECT_EQ(set.uv.frameOverTime.scalar, 0.9999f);
    EXPECT_TRUE(set.uv.frameOverTime.IsOptimized());
    EXPECT_FLOAT_EQ(set.uv.frameOverTime.Evaluate(1.0f, 0.0f), 0.9999f);
    EXPECT_EQ(set.uv.uvChannelMask, -1);
    EXPECT_TRUE(set.uv.randomRow);
    ASSERT_EQ(set.uv.sprites.size(), 1u);
    EXPECT_EQ(set.uv.sprites[0], 0);
    EXPECT_TRUE(IsConstant(set.velocity.speedModifier, 1));
    EXPECT_TRUE(IsConstant(set.velocity.orbitalOffsetZ, 0));
    EXPECT_TRUE(IsConstant(set.inheritVelocity.m_Curve, 0));
    ExpectSeededFromZero(set.force.random);
    ExpectSeededFromZero(set.collision.random);
    EXPECT_EQ(set.externalForces.multiplier, 1.0f);
    EXPECT_EQ(set.trail.minVertexDistance, 0.2f);
    EXPECT_TRUE(set.trail.dieWithParticles);
    EXPECT_FALSE(set.trail.sizeAffectsLifetime);
    EXPECT_TRUE(IsConstant(set.trail.widthOverTrail, 1));
    EXPECT_EQ(set.trail.colorOverTrail.maxColor.b, 1.0f);
    EXPECT_EQ(set.trigger.inside, 1);
    EXPECT_EQ(set.trigger.radiusScale, 1.0f);
    EXPECT_TRUE(set.sub.subEmitters.empty());
    EXPECT_EQ(set.lights.maxLights, 20);
    EXPECT_TRUE(IsConstant(set.lights.intensityCurve, 1));
    EXPECT_EQ(set.lights.random.w, 1900727103u);

    // Reset restores every module's defaults; the sprite list keeps its first entry only.
    set.uv.sprites.push_back(7);
    set.uv.sprites[0] = 5;
    set.velocity.enabled = true;
    set.emission.rateOverTime.Reset(kMinMaxCurveCurve, 3);
    set.initial.enabled = false;
    set.ResetModules();
    ASSERT_EQ(set.uv.sprites.size(), 1u);
    EXPECT_EQ(set.uv.sprites[0], 5);
    EXPECT_FALSE(set.velocity.enabled);
    EXPECT_TRUE(IsConstant(set.emission.rateOverTime, 10));
    EXPECT_TRUE(set.initial.enabled);
}

TEST(ParticleModules, EveryModuleStoresItsSwitchAsOneByteAndThreeZeros)
{
    ParticleSystemModuleSet set(kMemParticles);
    set.initial.enabled = false;  // the main module is always stored enabled
    set.trail.enabled = true;
    int count = 0;
    set.ForEachInModuleSetOrder([&](auto& module) {
        ++count;
        const bool wasOn = &module == static_cast<void*>(&set.initial) || module.enabled;
        const std::vector<uint8_t> bytes = WriteBinary(module);
        ASSERT_EQ(bytes.size(), 4u);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{uint8_t(wasOn ? 1 : 0), 0, 0, 0}));
        TypeTree tree;
        GenerateTestTypeTree(module, tree);
        const TypeTreeCursor node = tree.Root().FindChildByPath("enabled");
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type(), "bool");
        EXPECT_EQ(node.GetNode().m_ByteSize, 1);
        EXPECT_TRUE(node.GetNode().m_MetaFlag & kMetaAlignBytes);
        // Both readers take the byte back.
        module.enabled = !wasOn;
        BinaryReadBytes(module, bytes);
        EXPECT_EQ(module.enabled, wasOn);
        module.enabled = !wasOn;
        SafeReadBytes(module, bytes, tree);
        EXPECT_EQ(module.enabled, wasOn);
    });
    EXPECT_EQ(count, 22);
}

TEST(ParticleModules, PropertyKeysAndRegistrationFollowTheNames)
{
    EXPECT_EQ(ParticlePropertyKey("abc"), 0x352441C2u);
    EXPECT_EQ(ParticlePropertyKey(""), 0u);
    EXPECT_EQ(ParticlePropertyKey("EmissionModule.rateOverTime.scalar"), ComputeCRC32("EmissionModule.rateOverTime.scalar", 34));

    ParticleSystemPropertyBinding registrar(kMemParticles);
    EmissionModulePropertyBindings emission;
    InitialModulePropertyBindings initial;
    emission.RegisterProperties(registrar);
    initial.RegisterProperties(registrar);
    ASSERT_EQ(registrar.GetEntries().size(), 1u) << "the main module has no switch";
    const ParticleSystemPropertyBinding::Entry& entry = registrar.GetEntries()[0];
    EXPECT_EQ(entry.key, ParticlePropertyKey("EmissionModule.enabled"));
    EXPECT_EQ(entry.bindings, &emission);
    EXPECT_EQ(entry.valueType, kParticlePropertyBool);
    EXPECT_EQ(entry.index, 0u);

    // The bool rule: true only beyond ±0.001.
    const struct
    {
        float value;
        bool on;
    } rules[] = {{0.0005f, false}, {-0.002f, true}, {0.001f, false}, {-0.001f, false}, {1.0f, true}, {NAN, false}};
    for (const auto& rule : rules)
        EXPECT_EQ(ParticlePropertySetters::IsTrue(rule.value), rule.on) << rule.value;
}
