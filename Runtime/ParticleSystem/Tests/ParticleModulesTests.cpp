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

TEST(ParticleModules, ModuleFieldsStartAtTheirDefaultsAndResetRestoresThem)
{
    ParticleSystemModuleSet set(kMemParticles);
    const auto expectDefaults = [&](const char* when) {
        SCOPED_TRACE(when);
        // Every curve field: its state and scalar; curve states must also evaluate to their value.
        const struct
        {
            const char* name;
            const MinMaxCurve& curve;
            uint16_t state;
            float scalar;
        } curves[] = {
            {"shape.radius.speed", set.shape.radius.speed, kMinMaxCurveConstant, 1.0f},
            {"shape.arc.speed", set.shape.arc.speed, kMinMaxCurveConstant, 1.0f},
            {"size.curve", set.size.curve, kMinMaxCurveCurve, 1.0f},
            {"size.y", set.size.y, kMinMaxCurveCurve, 1.0f},
            {"size.z", set.size.z, kMinMaxCurveCurve, 1.0f},
            {"sizeBySpeed.curve", set.sizeBySpeed.curve, kMinMaxCurveCurve, 1.0f},
            {"sizeBySpeed.z", set.sizeBySpeed.z, kMinMaxCurveCurve, 1.0f},
            {"rotation.x", set.rotation.x, kMinMaxCurveConstant, 0.0f},
            {"rotation.y", set.rotation.y, kMinMaxCurveConstant, 0.0f},
            {"rotation.curve", set.rotation.curve, kMinMaxCurveConstant, 0.785398163f},
            {"rotationBySpeed.x", set.rotationBySpeed.x, kMinMaxCurveConstant, 0.0f},
            {"rotationBySpeed.curve", set.rotationBySpeed.curve, kMinMaxCurveConstant, 0.785398163f},
            {"force.x", set.force.x, kMinMaxCurveConstant, 0.0f},
            {"force.z", set.force.z, kMinMaxCurveConstant, 0.0f},
            {"clampVelocity.x", set.clampVelocity.x, kMinMaxCurveConstant, 1.0f},
            {"clampVelocity.magnitude", set.clampVelocity.magnitude, kMinMaxCurveConstant, 1.0f},
            {"clampVelocity.drag", set.clampVelocity.drag, kMinMaxCurveConstant, 0.0f},
            {"noise.strength", set.noise.strength, kMinMaxCurveConstant, 1.0f},
            {"noise.strengthZ", set.noise.strengthZ, kMinMaxCurveConstant, 1.0f},
            {"noise.scrollSpeed", set.noise.scrollSpeed, kMinMaxCurveConstant, 0.0f},
            {"noise.remap", set.noise.remap, kMinMaxCurveCurve, 1.0f},
            {"noise.remapZ", set.noise.remapZ, kMinMaxCurveCurve, 1.0f},
            {"noise.positionAmount", set.noise.positionAmount, kMinMaxCurveConstant, 1.0f},
            {"noise.rotationAmount", set.noise.rotationAmount, kMinMaxCurveConstant, 0.0f},
            {"noise.sizeAmount", set.noise.sizeAmount, kMinMaxCurveConstant, 0.0f},
            {"collision.m_Dampen", set.collision.m_Dampen, kMinMaxCurveConstant, 0.0f},
            {"collision.m_Bounce", set.collision.m_Bounce, kMinMaxCurveConstant, 1.0f},
            {"collision.m_EnergyLossOnCollision", set.collision.m_EnergyLossOnCollision, kMinMaxCurveConstant, 0.0f},
            {"customData.vector0_0", set.customData.vector[0][0], kMinMaxCurveConstant, 0.0f},
            {"customData.vector1_3", set.customData.vector[1][3], kMinMaxCurveConstant, 0.0f},
        };
        for (const auto& entry : curves)
        {
            EXPECT_EQ(entry.curve.minMaxState, entry.state) << entry.name;
            EXPECT_EQ(entry.curve.scalar, entry.scalar) << entry.name;
            if (entry.state == kMinMaxCurveCurve)
            {
                EXPECT_TRUE(entry.curve.IsOptimized()) << entry.name;
            }
        }
        // The size ramps grow from 0 to 1; the noise remap runs straight from -1 to 1.
        EXPECT_FLOAT_EQ(set.size.curve.Evaluate(0.0f, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(set.sizeBySpeed.y.Evaluate(0.5f, 0.0f), 0.5f);
        EXPECT_FLOAT_EQ(set.noise.remap.Evaluate(0.0f, 0.0f), -1.0f);
        EXPECT_NEAR(set.noise.remapY.Evaluate(0.25f, 0.0f), -0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(set.noise.remapZ.Evaluate(1.0f, 0.0f), 1.0f);

        // Every plain field, as a number.
        const struct
        {
            const char* name;
            double value;
            double expected;
        } fields[] = {
            {"shape.enabled", double(set.shape.enabled), 1},
            {"shape.type", double(set.shape.type), 4},
            {"shape.radius.value", double(set.shape.radius.value), 1},
            {"shape.radius.mode", double(set.shape.radius.mode), 0},
            {"shape.arc.value", double(set.shape.arc.value), 360},
            {"shape.arc.spread", double(set.shape.arc.spread), 0},
            {"shape.angle", double(set.shape.angle), 25},
            {"shape.length", double(set.shape.length), 5},
            {"shape.radiusThickness", double(set.shape.radiusThickness), 1},
            {"shape.donutRadius", double(set.shape.donutRadius), 0.2f},
            {"shape.boxThickness.x", double(set.shape.boxThickness.x), 0},
            {"shape.m_Position.y", double(set.shape.m_Position.y), 0},
            {"shape.m_Rotation.z", double(set.shape.m_Rotation.z), 0},
            {"shape.m_Scale.x", double(set.shape.m_Scale.x), 1},
            {"shape.m_Scale.z", double(set.shape.m_Scale.z), 1},
            {"shape.placementMode", double(set.shape.placementMode), 0},
            {"shape.m_MeshMaterialIndex", double(set.shape.m_MeshMaterialIndex), 0},
            {"shape.m_UseMeshMaterialIndex", double(set.shape.m_UseMeshMaterialIndex), 0},
            {"shape.m_UseMeshColors", double(set.shape.m_UseMeshColors), 1},
            {"shape.m_TextureClipChannel", double(set.shape.m_TextureClipChannel), 3},
            {"shape.m_TextureColorAffectsParticles", double(set.shape.m_TextureColorAffectsParticles), 1},
            {"shape.m_TextureAlphaAffectsParticles", double(set.shape.m_TextureAlphaAffectsParticles), 1},
            {"shape.m_TextureBilinearFiltering", double(set.shape.m_TextureBilinearFiltering), 0},
            {"shape.randomPositionAmount", double(set.shape.randomPositionAmount), 0},
            {"shape.alignToDirection", double(set.shape.alignToDirection), 0},
            {"size.separateAxes", double(set.size.separateAxes), 0},
            {"sizeBySpeed.range.x", double(set.sizeBySpeed.range[0]), 0},
            {"sizeBySpeed.range.y", double(set.sizeBySpeed.range[1]), 1},
            {"rotation.separateAxes", double(set.rotation.separateAxes), 0},
            {"rotationBySpeed.range.y", double(set.rotationBySpeed.range[1]), 1},
            {"force.inWorldSpace", double(set.force.inWorldSpace), 0},
            {"force.randomizePerFrame", double(set.force.randomizePerFrame), 0},
            {"clampVelocity.separateAxis", double(set.clampVelocity.separateAxis), 0},
            {"clampVelocity.inWorldSpace", double(set.clampVelocity.inWorldSpace), 0},
            {"clampVelocity.multiplyDragByParticleSize", double(set.clampVelocity.multiplyDragByParticleSize), 1},
            {"clampVelocity.multiplyDragByParticleVelocity", double(set.clampVelocity.multiplyDragByParticleVelocity), 1},
            {"clampVelocity.dampen", double(set.clampVelocity.dampen), 0},
            {"noise.separateAxes", double(set.noise.separateAxes), 0},
            {"noise.frequency", double(set.noise.frequency), 0.5},
            {"noise.damping", double(set.noise.damping), 1},
            {"noise.octaves", double(set.noise.octaves), 1},
            {"noise.octaveMultiplier", double(set.noise.octaveMultiplier), 0.5},
            {"noise.octaveScale", double(set.noise.octaveScale), 2},
            {"noise.quality", double(set.noise.quality), 2},
            {"noise.remapEnabled", double(set.noise.remapEnabled), 0},
            {"noise.scrollOffset", double(set.noise.scrollOffset), 0},
            {"collision.type", double(set.collision.type), 0},
            {"collision.collisionMode", double(set.collision.collisionMode), 0},
            {"collision.colliderForce", double(set.collision.colliderForce), 0},
            {"collision.multiplyColliderForceByCollisionAngle", double(set.collision.multiplyColliderForceByCollisionAngle), 1},
            {"collision.multiplyColliderForceByParticleSpeed", double(set.collision.multiplyColliderForceByParticleSpeed), 0},
            {"collision.multiplyColliderForceByParticleSize", double(set.collision.multiplyColliderForceByParticleSize), 0},
            {"collision.minKillSpeed", double(set.collision.minKillSpeed), 0},
            {"collision.maxKillSpeed", double(set.collision.maxKillSpeed), 10000},
            {"collision.radiusScale", double(set.collision.radiusScale), 1},
            {"collision.collidesWith", double(set.collision.collidesWith), 0xFFFFFFFFu},
            {"collision.maxCollisionShapes", double(set.collision.maxCollisionShapes), 256},
            {"collision.quality", double(set.collision.quality), 0},
            {"collision.voxelSize", double(set.collision.voxelSize), 0.5},
            {"collision.collisionMessages", double(set.collision.collisionMessages), 0},
            {"collision.collidesWithDynamic", double(set.collision.collidesWithDynamic), 1},
            {"collision.interiorCollisions", double(set.collision.interiorCollisions), 0},
            {"customData.mode0", double(set.customData.mode[0]), 0},
            {"customData.mode1", double(set.customData.mode[1]), 0},
            {"customData.vectorComponentCount0", double(set.customData.vectorComponentCount[0]), 4},
            {"customData.vectorComponentCount1", double(set.customData.vectorComponentCount[1]), 4},
        };
        for (const auto& field : fields)
            EXPECT_EQ(field.value, field.expected) << field.name;
        for (const MinMaxGradient& color : set.customData.color)
        {
            EXPECT_EQ(color.minMaxState, kMinMaxGradientColor);
            EXPECT_EQ(color.maxColor.r, 1.0f);
            EXPECT_EQ(color.maxColor.a, 1.0f);
        }
    };
    expectDefaults("constructed");
    ExpectSeededFromZero(set.shape.m_Random);

    // Change everything the table checks, plus what Reset must keep.
    set.shape.type = 5;
    set.shape.radius.Reset(3.0f);
    set.shape.radius.speed.Reset(kMinMaxCurveTwoConstants, 4.0f);
    set.shape.m_Scale = Vector3f(2.0f, 2.0f, 2.0f);
    set.shape.m_UseMeshColors = false;
    set.shape.enabled = false;
    set.shape.m_Mesh = 42;
    set.size.curve.Reset(kMinMaxCurveConstant, 3.0f);
    set.sizeBySpeed.range[1] = 7.0f;
    set.rotation.curve.Reset(kMinMaxCurveCurve, 2.0f);
    set.rotationBySpeed.separateAxes = true;
    set.force.x.Reset(kMinMaxCurveConstant, 9.0f);
    set.force.randomizePerFrame = true;
    set.force.random.x[2] = 77u;
    set.clampVelocity.x.Reset(kMinMaxCurveConstant, 6.0f);
    set.clampVelocity.drag.Reset(kMinMaxCurveConstant, 2.0f);
    set.clampVelocity.dampen = 0.5f;
    set.noise.remap.Reset(kMinMaxCurveCurve, 1.0f);
    set.noise.octaves = 3;
    set.noise.scrollOffset = 12.0f;
    set.collision.m_Bounce.Reset(kMinMaxCurveConstant, 2.0f);
    set.collision.quality = 2;
    set.collision.collidesWith = 1u;
    set.collision.planes[3] = 17;
    set.customData.mode[1] = 2;
    set.customData.vector[1][3].Reset(kMinMaxCurveConstant, 5.0f);
    set.customData.color[0].Reset(kMinMaxGradientGradient);
    set.ResetModules();

    // The limits of the speed clamp are set only on construction; everything else returns.
    EXPECT_TRUE(IsConstant(set.clampVelocity.x, 6.0f));
    set.clampVelocity.x.Reset(kMinMaxCurveConstant, 1.0f);
    expectDefaults("reset");
    EXPECT_EQ(set.shape.m_Mesh, 42) << "source references survive a reset";
    EXPECT_EQ(set.collision.planes[3], 17) << "planes survive a reset";
    EXPECT_EQ(set.force.random.x[2], 77u) << "the generator is not a setting";
}
