/*
 * Exercises the particle system's module set from four sides: default and reset values, the stored
 * form, the property bindings reached by name, and the arithmetic of emission. Most storage tests
 * follow one path: a module, or a helper struct that writes an older layout, is turned into bytes,
 * a type tree is generated from the same object, and the bytes are read into a module. The
 * tolerant reader also gets that tree and can match fields by name and type, while the plain
 * reader gets the bytes alone, so older layouts go through the tolerant one. Tests share no
 * objects, but inside a test later checks often rest on values that earlier steps left behind, so
 * the order of steps matters.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
// Each of the four lanes must hold the same four words. They follow one recurrence, each word
// being the one before times 1812433253 plus 1, modulo 2^32: 0, then 1, then 1812433254, then
// 1900727103. Comparing all four words in all four lanes keeps a partly filled state from passing.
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

// The comparison is exact and includes minScalar, although a constant curve is described by its
// scalar. A curve in the two-constants state fails even when both numbers equal the value, and a
// NaN value makes the result false. A test that expects only the scalar to change must therefore
// compare the fields itself.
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
    // Gathered beside the addresses in the same visit, so position i in one list describes the
    // same module as position i in the other.
    std::vector<bool> enabled;
    // The common base type is enough here, since only the address and the switch are needed. The
    // address taken is that of the base part, and it is compared below with the address of the
    // whole module, so the test also relies on the base lying at the start of each module.
    set.ForEachInModuleSetOrder([&](const ParticleSystemModule& module) {
        stored.push_back(&module);
        enabled.push_back(module.enabled);
    });
    const std::vector<const void*> expected = {&set.initial, &set.shape, &set.emission, &set.size, &set.rotation, &set.color, &set.uv, &set.velocity,
        &set.inheritVelocity, &set.force, &set.externalForces, &set.clampVelocity, &set.noise, &set.sizeBySpeed, &set.rotationBySpeed, &set.colorBySpeed,
        &set.collision, &set.trigger, &set.sub, &set.lights, &set.trail, &set.customData};
    EXPECT_EQ(stored, expected);
    // Members declared later in a class lie at higher addresses, so the address order stands for
    // the declaration order. Together with the list above, this shows that the visiting order
    // differs from the declaration order at this one place and cannot be replaced by walking the
    // members as declared.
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
    // The generator starts from a fixed state rather than from a varying seed, so two newly built
    // sets begin with equal random words.
    ExpectSeededFromZero(initial.random);
    EXPECT_EQ(initial.inheritedProperties.color, 0xFFFFFFFFu);
    EXPECT_EQ(initial.inheritedProperties.size, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(initial.inheritedProperties.axisOfRotation, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(initial.inheritedProperties.lifetimeScale, 1.0f);

    const EmissionModule& emission = set.emission;
    EXPECT_TRUE(IsConstant(emission.rateOverTime, 10));
    EXPECT_TRUE(IsConstant(emission.rateOverDistance, 0));
    EXPECT_EQ(emission.m_BurstCount, 0);
    // The loop runs over every slot in the array although the count in use is 0. Slots that are
    // not in use need proper defaults too, because raising the count later brings them into play
    // as they are.
    for (const ParticleSystemEmissionBurst& burst : emission.m_Bursts)
    {
        EXPECT_TRUE(IsConstant(burst.countCurve, 30));
        EXPECT_EQ(burst.cycleCount, 1);
        EXPECT_EQ(burst.repeatInterval, 0.01f);
    }

    EXPECT_EQ(set.color.gradient.minMaxState, kMinMaxGradientGradient);
    // An ASSERT is needed rather than an EXPECT, as the next line follows the pointer. On failure
    // the test returns here instead of reading through null.
    ASSERT_NE(set.color.gradient.maxGradient, nullptr);
    EXPECT_EQ(set.color.gradient.maxGradient->keys[1].r, 1.0f);
    EXPECT_EQ(set.colorBySpeed.range[1], 1.0f);
    EXPECT_EQ(set.uv.frameOverTime.minMaxState, kMinMaxCurveCurve);
    EXPECT_EQ(set.uv.frameOverTime.scalar, 0.9999f);
    EXPECT_TRUE(set.uv.frameOverTime.IsOptimized());
    // At the end of its range the curve gives the scalar itself, 0.9999, so the default never
    // evaluates to a full 1. The binding test further down shows the same upper limit when 1 is
    // written to this scalar.
    EXPECT_FLOAT_EQ(set.uv.frameOverTime.Evaluate(1.0f, 0.0f), 0.9999f);
    EXPECT_EQ(set.uv.uvChannelMask, -1);
    EXPECT_TRUE(set.uv.randomRow);
    // The size is asserted first because the next line reads element 0. The reset part below also
    // depends on the one default entry when it overwrites that element.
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
    // The list is now 5, 7. After the reset it has one entry and that entry is still 5, not the
    // default 0: the reset shortens the list and leaves the first element as it finds it.
    set.uv.sprites[0] = 5;
    set.velocity.enabled = true;
    // Both the state and the scalar are moved away from their defaults, so the later check for a
    // constant 10 shows that the reset brings back the two together.
    set.emission.rateOverTime.Reset(kMinMaxCurveCurve, 3);
    set.initial.enabled = false;
    set.initial.inheritedProperties.lifetimeScale = 0.5f;
    // The inherited properties are not part of the module's stored fields, yet the reset must
    // cover them as well. The scale goes from 0.5 back to 1 and the seed from 9 back to 0.
    set.initial.inheritedProperties.parentRandomSeed = 9;
    set.ResetModules();
    EXPECT_EQ(set.initial.inheritedProperties.lifetimeScale, 1.0f);
    EXPECT_EQ(set.initial.inheritedProperties.parentRandomSeed, 0u);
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
    // Gives the visit a module that is on although it starts off. Shape and emission are on by
    // default and the main module counts as on, so the visit meets four modules whose byte is 1
    // and eighteen whose byte is 0.
    set.trail.enabled = true;
    int count = 0;
    // The parameter is generic because writing, reading and tree generation are templates that
    // need the concrete module type. A failed ASSERT inside returns from the lambda only, so the
    // visit goes on with the next module, and the counter is raised first so that the final total
    // does not depend on failures.
    set.ForEachInModuleSetOrder([&](auto& module) {
        ++count;
        // The value is fixed before the module is written, since writing the main module also
        // turns its switch on. The comparison goes through a void pointer because the module has a
        // different type in each instantiation of the lambda.
        const bool wasOn = &module == static_cast<void*>(&set.initial) || module.enabled;
        const std::vector<uint8_t> bytes = WriteBinary(module);
        // Modules with fields of their own store them after the switch.
        ASSERT_GE(bytes.size(), 4u);
        const void* withFields[] = {&set.initial, &set.emission, &set.size, &set.sizeBySpeed, &set.rotation, &set.rotationBySpeed,
            &set.color, &set.colorBySpeed, &set.inheritVelocity, &set.force, &set.clampVelocity, &set.externalForces, &set.customData, &set.noise, &set.trigger, &set.shape, &set.collision, &set.sub, &set.lights, &set.trail, &set.uv, &set.velocity};
        if (std::find(std::begin(withFields), std::end(withFields), static_cast<const void*>(&module)) == std::end(withFields))
        {
            ASSERT_EQ(bytes.size(), 4u);
        }
        // For a module that is on, the four bytes are 1, 0, 0, 0. The switch takes one byte, and
        // the three zeros fill up to the next multiple of four, so whatever follows starts
        // aligned.
        EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{uint8_t(wasOn ? 1 : 0), 0, 0, 0}));
        TypeTree tree;
        GenerateTestTypeTree(module, tree);
        const TypeTreeCursor node = tree.Root().FindChildByPath("enabled");
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type(), "bool");
        // The tree gives the switch a size of 1, not 4. The padding is carried by the align flag
        // checked next, and a reader that used only the sizes would start the following field
        // three bytes early.
        EXPECT_EQ(node.GetNode().m_ByteSize, 1);
        EXPECT_TRUE(node.GetNode().m_MetaFlag & kMetaAlignBytes);
        // Both readers take the byte back.
        module.enabled = !wasOn;
        BinaryReadBytes(module, bytes);
        EXPECT_EQ(module.enabled, wasOn);
        // Flipped again between the two reads. Without this the tolerant reader could do nothing
        // and still pass on the value the plain reader had left.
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
    // The key is the CRC32 over the characters of the name without the terminating zero. The
    // length is 14 for the module name, 12 for the field, 6 for the last part and 2 for the dots,
    // which makes 34.
    EXPECT_EQ(ParticlePropertyKey("EmissionModule.rateOverTime.scalar"), ComputeCRC32("EmissionModule.rateOverTime.scalar", 34));

    ParticleSystemPropertyBinding registrar(kMemParticles);
    EmissionModulePropertyBindings emission;
    InitialModulePropertyBindings initial;
    // The order of these two calls decides the positions used below. Emission fills entries 0 to
    // 45 and the main module entries 46 to 72, so swapping the calls would move every index in the
    // rest of this block.
    emission.RegisterProperties(registrar);
    initial.RegisterProperties(registrar);
    ASSERT_EQ(registrar.GetEntries().size(), 46u + 27u);
    const ParticleSystemPropertyBinding::Entry& entry = registrar.GetEntries()[0];
    EXPECT_EQ(entry.key, ParticlePropertyKey("EmissionModule.enabled"));
    // An entry holds the address of the bindings object and not a copy of it. An object that
    // registers itself must therefore outlive every use of the entries.
    EXPECT_EQ(entry.bindings, &emission);
    EXPECT_EQ(entry.valueType, kParticlePropertyBool);
    EXPECT_EQ(entry.index, 0u);
    // The main module has no switch: its table starts at index 3, after the system's own settings.
    const ParticleSystemPropertyBinding::Entry& main = registrar.GetEntries()[46];
    EXPECT_EQ(main.key, ParticlePropertyKey("InitialModule.startLifetime.scalar"));
    EXPECT_EQ(main.bindings, &initial);
    EXPECT_EQ(main.valueType, kParticlePropertyFloat);
    EXPECT_EQ(main.index, 3u);
    // Position in the registrar and index inside the table are two different numbers. Entry 46 has
    // index 3 and entry 72 has index 29, and it is the index that is later passed to the getter
    // and the setter.
    for (size_t i = 0; i < 27; ++i)
    {
        EXPECT_EQ(registrar.GetEntries()[46 + i].index, 3u + i);
        EXPECT_EQ(registrar.GetEntries()[46 + i].valueType, kParticlePropertyFloat) << i;
    }
    // Position 24 in this table is index 27 and position 26 is index 29. The same two indices
    // appear in the write table of the binding test, where they reach the fields these names
    // promise.
    EXPECT_EQ(registrar.GetEntries()[46 + 24].key, ParticlePropertyKey("InitialModule.randomizeRotationDirection"));
    EXPECT_EQ(registrar.GetEntries()[46 + 26].key, ParticlePropertyKey("InitialModule.gravityModifier.minScalar"));

    // The bool rule: true only beyond ±0.001.
    const struct
    {
        float value;
        bool on;
    } rules[] = {{0.0005f, false}, {-0.002f, true}, {0.001f, false}, {-0.001f, false}, {1.0f, true}, {NAN, false}};
    // The sign is ignored and the limit itself does not count, so -0.002 is on while 0.001 and
    // -0.001 are off. NaN is off, since a comparison with NaN is false.
    for (const auto& rule : rules)
        EXPECT_EQ(ParticlePropertySetters::IsTrue(rule.value), rule.on) << rule.value;
}

TEST(ParticleModules, ModuleFieldsStartAtTheirDefaultsAndResetRestoresThem)
{
    ParticleSystemModuleSet set(kMemParticles);
    // Called twice, once on the new set and once after the reset. The set is captured by reference
    // and both tables are built afresh inside the body, so each call sees the values of that
    // moment. Building the tables outside would freeze the plain numbers at their first state.
    const auto expectDefaults = [&](const char* when) {
        SCOPED_TRACE(when);
        // Every curve field: its state and scalar; curve states must also evaluate to their value.
        const struct
        {
            const char* name;
            // A reference, because the check must look at the set's own curve together with its
            // derived form and not at a copy made for the table.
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
            // Only the curve states are asked for their fitted form. Keys that were reset without
            // that form being rebuilt would match in state and scalar and be caught only here.
            if (entry.state == kMinMaxCurveCurve)
            {
                EXPECT_TRUE(entry.curve.IsOptimized()) << entry.name;
            }
        }
        // The size ramps grow from 0 to 1; the noise remap runs straight from -1 to 1.
        EXPECT_FLOAT_EQ(set.size.curve.Evaluate(0.0f, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(set.sizeBySpeed.y.Evaluate(0.5f, 0.0f), 0.5f);
        EXPECT_FLOAT_EQ(set.noise.remap.Evaluate(0.0f, 0.0f), -1.0f);
        // The line from -1 to 1 gives -1 + 2 * 0.25 = -0.5. A small tolerance is allowed because
        // an inner point is computed, while the points at 0 and 1 are compared as floats in their
        // last digits.
        EXPECT_NEAR(set.noise.remapY.Evaluate(0.25f, 0.0f), -0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(set.noise.remapZ.Evaluate(1.0f, 0.0f), 1.0f);

        // Every plain field, as a number.
        const struct
        {
            const char* name;
            // A double holds every bool, 32-bit integer and float in this table exactly, so one
            // column serves all these types and the equality below loses nothing.
            double value;
            // Fractions that binary cannot hold have to be written as floats. The donut radius
            // expects 0.2f, which widens to the same double as the field does. A plain 0.2 would
            // be a slightly different number and the check would fail.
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
        // The colours are gradients and fit neither table, so they get a loop of their own that
        // covers both entries of the array.
        for (const MinMaxGradient& color : set.customData.color)
        {
            EXPECT_EQ(color.minMaxState, kMinMaxGradientColor);
            EXPECT_EQ(color.maxColor.r, 1.0f);
            EXPECT_EQ(color.maxColor.a, 1.0f);
        }
    };
    expectDefaults("constructed");
    // Checked on its own and only once, because the generators are not settings. Had it been part
    // of the lambda, the second call would have demanded that a reset seeds them again.
    ExpectSeededFromZero(set.shape.m_Random);

    // Change everything the table checks, plus what Reset must keep.
    set.shape.type = 5;
    set.shape.radius.Reset(3.0f);
    // The two-constants state is used with a scalar of 4, so that the reset has to bring back the
    // state as well as the number.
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
    // One word of one lane is enough to notice a reseeding: lane 2 would go from 77 back to 0 if
    // the reset touched the generator.
    set.force.random.x[2] = 77u;
    set.clampVelocity.x.Reset(kMinMaxCurveConstant, 6.0f);
    set.clampVelocity.drag.Reset(kMinMaxCurveConstant, 2.0f);
    set.clampVelocity.dampen = 0.5f;
    // This gives the remap its default state and scalar again, but not necessarily its default
    // keys. Whether the reset restores the line from -1 to 1 shows only in the evaluated points of
    // the lambda.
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
    // Put back by hand, because the shared table expects 1 here and the reset leaves the 6. The
    // drag of the same module was changed as well and does return to 0 through the reset, so the
    // exception covers the limit and not the whole module.
    set.clampVelocity.x.Reset(kMinMaxCurveConstant, 1.0f);
    expectDefaults("reset");
    EXPECT_EQ(set.shape.m_Mesh, 42) << "source references survive a reset";
    EXPECT_EQ(set.collision.planes[3], 17) << "planes survive a reset";
    EXPECT_EQ(set.force.random.x[2], 77u) << "the generator is not a setting";
}

TEST(ParticleModules, ModuleBindingsReachTheirFieldsByNameWithTheirClamps)
{
    // The bindings hold no module of their own. Getter and setter both take the system and reach
    // the fields through it, so a whole system is built here instead of a bare module set.
    ParticleSystem system(kMemParticles, kCreateObjectDefault);
    ParticleSystemModuleSet& modules = system.GetModules();
    ShapeModulePropertyBindings shape;
    SizeModulePropertyBindings size;
    SizeBySpeedModulePropertyBindings sizeBySpeed;
    RotationModulePropertyBindings rotation;
    RotationBySpeedModulePropertyBindings rotationBySpeed;
    ForceModulePropertyBindings force;
    ExternalForcesModulePropertyBindings externalForces;
    ClampVelocityModulePropertyBindings clampVelocity;
    NoiseModulePropertyBindings noise;
    CollisionModulePropertyBindings collision;
    CustomDataModulePropertyBindings customData;
    ColorModulePropertyBindings color;
    ColorBySpeedModulePropertyBindings colorBySpeed;
    EmissionModulePropertyBindings emission;
    InheritVelocityModulePropertyBindings inheritVelocity;
    LightsModulePropertyBindings lights;
    TrailModulePropertyBindings trail;
    TriggerModulePropertyBindings trigger;
    UVModulePropertyBindings uv;
    VelocityModulePropertyBindings velocity;
    // The main module's table starts at 3 and has no switch; its names are checked on their own.
    InitialModulePropertyBindings initial;
    // This list and the counts below run in parallel: position b in one belongs to position b in
    // the other. The numbers handed to keyAt and the type table are positions in this list too, so
    // a new table goes at the end unless all of those are changed with it.
    IParticleSystemModulePropertyBindings* all[] = {&shape, &size, &sizeBySpeed, &rotation, &rotationBySpeed, &force, &externalForces,
        &clampVelocity, &noise, &collision, &customData, &color, &colorBySpeed, &emission, &inheritVelocity, &lights, &trail, &trigger, &uv,
        &velocity};
    // Each number counts the switch at index 0, which makes the highest valid index one less.
    // Shape has 33 entries with indices 0 to 32.
    const size_t counts[] = {33, 7, 9, 7, 9, 8, 2, 12, 25, 12, 33, 9, 11, 46, 3, 10, 27, 2, 5, 23};

    // Each table: its count, indices in order, names under the module's prefix, unknown indices inert.
    ParticleSystemPropertyBinding registrar(kMemParticles);
    // All tables are registered before any is checked, so they lie one after another in the
    // registrar. The start of a table is then the sum of the counts before it: size starts at 33,
    // sizeBySpeed at 40 and rotation at 49.
    for (size_t b = 0; b < std::size(all); ++b)
        all[b]->RegisterProperties(registrar);
    size_t first = 0;
    for (size_t b = 0; b < std::size(all); ++b)
    {
        const ParticleSystemPropertyBinding::Entry& switchEntry = registrar.GetEntries()[first];
        EXPECT_EQ(switchEntry.index, 0u);
        EXPECT_EQ(switchEntry.valueType, kParticlePropertyBool);
        for (size_t i = 0; i < counts[b]; ++i)
        {
            // The assertion protects the two lines after it from reading past the end when a table
            // registers fewer entries than its count says.
            ASSERT_LT(first + i, registrar.GetEntries().size());
            EXPECT_EQ(registrar.GetEntries()[first + i].bindings, all[b]) << b << " " << i;
            EXPECT_EQ(registrar.GetEntries()[first + i].index, i) << b;
        }
        // The count itself is the first index past the table. The getter must answer 0 for it
        // rather than read some neighbouring field.
        EXPECT_EQ(all[b]->GetFloat(system, counts[b]), 0.0f) << b;
        first += counts[b];
    }
    // The twenty counts add up to 293. This catches a table that registers more entries than
    // listed, which the loop above would notice only when another table follows it.
    EXPECT_EQ(registrar.GetEntries().size(), first);
    // Turns a table position and an index into an entry. For table 2 and index 8 the start is 33 +
    // 7 = 40, so entry 48 is read. It depends on the blocks being contiguous and in the order of
    // the list, which the loop above has just checked.
    const auto keyAt = [&](size_t table, uint64_t index) {
        size_t start = 0;
        for (size_t b = 0; b < table; ++b)
            start += counts[b];
        return registrar.GetEntries()[start + index].key;
    };
    EXPECT_EQ(keyAt(0, 32), ParticlePropertyKey("ShapeModule.m_TextureClipThreshold"));
    EXPECT_EQ(keyAt(0, 15), ParticlePropertyKey("ShapeModule.m_MeshMaterialIndex"));
    EXPECT_EQ(keyAt(2, 8), ParticlePropertyKey("SizeBySpeedModule.range.y"));
    EXPECT_EQ(keyAt(3, 6), ParticlePropertyKey("RotationModule.curve.minScalar"));
    EXPECT_EQ(keyAt(5, 7), ParticlePropertyKey("ForceModule.randomizePerFrame"));
    EXPECT_EQ(keyAt(7, 9), ParticlePropertyKey("ClampVelocityModule.dampen"));
    EXPECT_EQ(keyAt(8, 8), ParticlePropertyKey("NoiseModule.damping"));
    EXPECT_EQ(keyAt(8, 24), ParticlePropertyKey("NoiseModule.sizeAmount.minScalar"));
    EXPECT_EQ(keyAt(9, 11), ParticlePropertyKey("CollisionModule.colliderForce"));
    EXPECT_EQ(keyAt(10, 16), ParticlePropertyKey("CustomDataModule.vector1_3.minScalar"));
    // The custom data table lists all curves before the colours. Curve c of vector v has its
    // scalar at 1 + 2 * (4 * v + c) with the minimum right after it, so vector1_3.minScalar is 1 +
    // 14 + 1 = 16. Each colour then takes eight entries from 17 on, which puts the last one at 32.
    EXPECT_EQ(keyAt(10, 32), ParticlePropertyKey("CustomDataModule.color1.maxColor.a"));
    EXPECT_EQ(keyAt(11, 8), ParticlePropertyKey("ColorModule.gradient.maxColor.a"));
    EXPECT_EQ(keyAt(12, 10), ParticlePropertyKey("ColorBySpeedModule.range.y"));
    // The burst entries are grouped by field and not by slot. Count curves take two entries per
    // slot from 5 on, so the minimum of slot 7 is 5 + 14 + 1 = 20. Times follow at 21 to 28, cycle
    // counts at 29 to 36 and intervals at 37 to 44, and the burst count comes last at 45.
    EXPECT_EQ(keyAt(13, 20), ParticlePropertyKey("EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar"));
    EXPECT_EQ(keyAt(13, 29), ParticlePropertyKey("EmissionModule.m_Bursts.Array.data[0].cycleCount"));
    EXPECT_EQ(keyAt(13, 44), ParticlePropertyKey("EmissionModule.m_Bursts.Array.data[7].repeatInterval"));
    EXPECT_EQ(keyAt(13, 45), ParticlePropertyKey("EmissionModule.m_BurstCount"));
    EXPECT_EQ(keyAt(14, 2), ParticlePropertyKey("InheritVelocityModule.m_Curve.minScalar"));
    EXPECT_EQ(keyAt(15, 5), ParticlePropertyKey("LightsModule.alphaAffectsIntensity"));
    EXPECT_EQ(keyAt(16, 18), ParticlePropertyKey("TrailModule.widthOverTrail.minScalar"));
    EXPECT_EQ(keyAt(16, 26), ParticlePropertyKey("TrailModule.colorOverTrail.maxColor.a"));
    EXPECT_EQ(keyAt(17, 1), ParticlePropertyKey("TriggerModule.radiusScale"));
    EXPECT_EQ(keyAt(18, 4), ParticlePropertyKey("UVModule.startFrame.minScalar"));
    EXPECT_EQ(keyAt(19, 13), ParticlePropertyKey("VelocityModule.orbitalOffsetX.scalar"));
    EXPECT_EQ(keyAt(19, 22), ParticlePropertyKey("VelocityModule.speedModifier.minScalar"));
    // Bool rows carry the bool type, the rest the float type.
    const struct
    {
        size_t table;
        uint64_t index;
        // The type describes the kind of value that is exchanged, not the type of the field. The
        // burst count is an int32_t, yet its row carries the float type, and the setter turns the
        // number into an integer itself.
        ParticlePropertyValueType type;
    } types[] = {{15, 1, kParticlePropertyFloat}, {15, 3, kParticlePropertyBool}, {16, 5, kParticlePropertyBool}, {16, 9, kParticlePropertyFloat},
        {13, 45, kParticlePropertyFloat}, {12, 9, kParticlePropertyFloat}};
    for (const auto& row : types)
    {
        size_t start = 0;
        for (size_t b = 0; b < row.table; ++b)
            start += counts[b];
        EXPECT_EQ(registrar.GetEntries()[start + row.index].valueType, row.type) << row.table << " " << row.index;
    }

    // Writes through the bindings: what each stores, read back through the field and the getter.
    const struct
    {
        // The rows use the common interface, so one loop can drive every table. The loop also goes
        // through the virtual calls that any other user of the interface would make.
        const IParticleSystemModulePropertyBindings& bindings;
        uint64_t index;
        float value;
        // Points straight at the field inside the live system. Checking it beside the getter shows
        // that the index reaches the intended field: a getter and setter that shared the same
        // wrong field would still agree with each other.
        const float* field;
        // The value after clamping, not the one passed in. The angle turns 120 into 90 and -5 into
        // 0, while a position of -7.5 stays as it is because that field has no limits. The bounds
        // belong to each field, so a new row needs the bounds of its own field.
        float stored;
    } writes[] = {
        {shape, 1, 0.0f, &modules.shape.radius.value, 0.0001f},
        {shape, 6, 120.0f, &modules.shape.angle, 90.0f},
        {shape, 6, -5.0f, &modules.shape.angle, 0.0f},
        {shape, 11, 400.0f, &modules.shape.arc.value, 360.0f},
        {shape, 3, 5.0f, &modules.shape.radius.speed.scalar, 5.0f},
        {shape, 14, -2.0f, &modules.shape.arc.speed.minScalar, -2.0f},
        {shape, 9, 3.0f, &modules.shape.boxThickness.y, 1.0f},
        {shape, 24, -7.5f, &modules.shape.m_Position.y, -7.5f},
        {shape, 30, -1.0f, &modules.shape.m_Scale.y, 0.0f},
        {shape, 16, -0.25f, &modules.shape.m_MeshNormalOffset, -0.25f},
        {shape, 32, 2.0f, &modules.shape.m_TextureClipThreshold, 1.0f},
        {size, 3, -0.5f, &modules.size.y.scalar, -0.5f},
        {sizeBySpeed, 8, -1.0f, &modules.sizeBySpeed.range[1], 0.0f},
        {sizeBySpeed, 7, 2.0f, &modules.sizeBySpeed.range[0], 2.0f},
        {rotation, 5, 2000.0f, &modules.rotation.curve.scalar, 2000.0f},
        {rotationBySpeed, 7, -2.0f, &modules.rotationBySpeed.range[0], 0.0f},
        {force, 4, -3.0f, &modules.force.y.minScalar, -3.0f},
        {externalForces, 1, -4.0f, &modules.externalForces.multiplier, -4.0f},
        {clampVelocity, 9, 1.5f, &modules.clampVelocity.dampen, 1.0f},
        {clampVelocity, 10, 200000.0f, &modules.clampVelocity.drag.scalar, 100000.0f},
        {clampVelocity, 1, -3.0f, &modules.clampVelocity.x.scalar, 0.0f},
        {clampVelocity, 8, -1.0f, &modules.clampVelocity.magnitude.minScalar, 0.0f},
        {clampVelocity, 7, 1e9f, &modules.clampVelocity.magnitude.scalar, 1e9f},
        {noise, 1, -200000.0f, &modules.noise.strength.scalar, -100000.0f},
        {noise, 7, 0.0f, &modules.noise.frequency, 0.0001f},
        {noise, 10, 0.5f, &modules.noise.octaveScale, 1.0f},
        {noise, 14, 3.0f, &modules.noise.remap.minScalar, 3.0f},
        {noise, 19, 200000.0f, &modules.noise.positionAmount.scalar, 200000.0f},
        {noise, 24, -1.0f, &modules.noise.sizeAmount.minScalar, -1.0f},
        {collision, 3, 3.0f, &modules.collision.m_Bounce.scalar, 2.0f},
        {collision, 2, -1.0f, &modules.collision.m_Dampen.minScalar, 0.0f},
        {collision, 5, 1.5f, &modules.collision.m_EnergyLossOnCollision.scalar, 1.0f},
        {collision, 10, 0.0f, &modules.collision.radiusScale, 0.0001f},
        {collision, 8, -5.0f, &modules.collision.maxKillSpeed, 0.0f},
        {customData, 1, 2.5f, &modules.customData.vector[0][0].scalar, 2.5f},
        {customData, 12, -1.5f, &modules.customData.vector[1][1].minScalar, -1.5f},
        {customData, 17, 0.25f, &modules.customData.color[0].minColor.r, 0.25f},
        {customData, 24, 3.0f, &modules.customData.color[0].maxColor.a, 3.0f},
        {customData, 31, -1.0f, &modules.customData.color[1].maxColor.b, -1.0f},
        {color, 4, 0.25f, &modules.color.gradient.minColor.a, 0.25f},
        {color, 5, -2.0f, &modules.color.gradient.maxColor.r, -2.0f},
        {colorBySpeed, 10, -1.0f, &modules.colorBySpeed.range[1], 0.0f},
        {colorBySpeed, 8, 4.0f, &modules.colorBySpeed.gradient.maxColor.a, 4.0f},
        {emission, 1, -5.0f, &modules.emission.rateOverTime.scalar, 0.0f},
        {emission, 4, 7.0f, &modules.emission.rateOverDistance.minScalar, 7.0f},
        {emission, 19, 12.0f, &modules.emission.m_Bursts[7].countCurve.scalar, 12.0f},
        {emission, 22, -1.0f, &modules.emission.m_Bursts[1].time, 0.0f},
        {emission, 37, 0.0f, &modules.emission.m_Bursts[0].repeatInterval, 0.0001f},
        {inheritVelocity, 1, -200000.0f, &modules.inheritVelocity.m_Curve.scalar, -100000.0f},
        {lights, 1, 1.5f, &modules.lights.ratio, 1.0f},
        {lights, 7, -1.0f, &modules.lights.rangeCurve.minScalar, 0.0f},
        {lights, 8, 3e9f, &modules.lights.intensityCurve.scalar, 3e9f},
        {trail, 2, 2.0f, &modules.trail.lifetime.scalar, 1.0f},
        {trail, 18, -1.0f, &modules.trail.widthOverTrail.minScalar, 0.0f},
        {trail, 4, -3.0f, &modules.trail.minVertexDistance, 0.0f},
        {trail, 1, -0.5f, &modules.trail.ratio, 0.0f},
        {trail, 12, 0.5f, &modules.trail.colorOverLifetime.minColor.a, 0.5f},
        {trail, 23, 9.0f, &modules.trail.colorOverTrail.maxColor.r, 9.0f},
        {trigger, 1, 0.0f, &modules.trigger.radiusScale, 0.0001f},
        {uv, 1, 1.0f, &modules.uv.frameOverTime.scalar, 0.9999f},
        {uv, 4, -1.0f, &modules.uv.startFrame.minScalar, 0.0f},
        {velocity, 13, 3.0f, &modules.velocity.orbitalOffsetX.scalar, 3.0f},
        {velocity, 22, -4.0f, &modules.velocity.speedModifier.minScalar, -4.0f},
        {initial, 3, 0.0f, &modules.initial.startLifetime.scalar, 0.0001f},
        {initial, 4, -2.0f, &modules.initial.startLifetime.minScalar, 0.0001f},
        {initial, 5, -200000.0f, &modules.initial.startSpeed.scalar, -100000.0f},
        {initial, 8, -1.0f, &modules.initial.startSize.minScalar, 0.0f},
        {initial, 12, 200000.0f, &modules.initial.startSizeZ.minScalar, 100000.0f},
        {initial, 17, 2000.0f, &modules.initial.startRotation.scalar, 1745.3292f},
        {initial, 14, -2000.0f, &modules.initial.startRotationX.minScalar, -1745.3292f},
        {initial, 19, 0.5f, &modules.initial.startColor.minColor.r, 0.5f},
        {initial, 26, 7.0f, &modules.initial.startColor.maxColor.a, 7.0f},
        {initial, 27, 3.0f, &modules.initial.randomizeRotationDirection, 1.0f},
        {initial, 28, -3.0f, &modules.initial.gravityModifier.scalar, -3.0f},
        {initial, 29, 300000.0f, &modules.initial.gravityModifier.minScalar, 100000.0f},
    };
    // The rows run in order on one system and nothing is undone between them. Rows for the same
    // field must each hold on their own, as with the two writes to the angle, and several checks
    // after the loop depend on what the rows leave behind.
    for (const auto& write : writes)
    {
        write.bindings.SetFloat(system, write.index, write.value);
        // The comparison is exact, so a limit in the table has to be the very float that the
        // setter stores, such as 0.0001f for a radius that was given 0.
        EXPECT_EQ(*write.field, write.stored) << write.index << " <- " << write.value;
        // The getter must return the stored value and not the written one. After 400 was written
        // to the arc it answers 360.
        EXPECT_EQ(write.bindings.GetFloat(system, write.index), write.stored) << write.index;
    }
    // Writing one component of a clamped vector brings the others into range too.
    EXPECT_EQ(modules.shape.m_Scale.x, 1.0f);
    // Set directly, which goes around the setter and leaves two components out of range. Writing
    // 0.25 to x then gives 0.25, 0.5, 1: z comes down from 4 although only x was addressed. The
    // field must therefore not be expected to keep odd values in the components that were not
    // written.
    modules.shape.boxThickness = Vector3f(-1.0f, 0.5f, 4.0f);
    shape.SetFloat(system, 8, 0.25f);
    EXPECT_EQ(modules.shape.boxThickness.x, 0.25f);
    EXPECT_EQ(modules.shape.boxThickness.z, 1.0f);
    // Scalars rebuild the fitted form: a curve value follows the new scalar.
    EXPECT_FLOAT_EQ(modules.size.y.Evaluate(1.0f, 0.0f), -0.5f);
    // The setter changes the scalar and must also rebuild the fitted form. The ramp ends at 1, so
    // with a scalar of -0.5 it has to evaluate to -0.5 at its end; stale fitted data would still
    // give 1.
    EXPECT_TRUE(modules.size.y.IsOptimized());
    // Index 3 wrote 5 to the scalar of this curve, and the minimum keeps its default of 1. This
    // differs from resetting the curve, which sets both numbers.
    EXPECT_EQ(modules.shape.radius.speed.minScalar, 1.0f) << "the scalar alone changes";
    EXPECT_EQ(modules.customData.vector[1][1].scalar, 0.0f);

    // The integer and the switches.
    const struct
    {
        float value;
        // Fractions are cut off towards zero, so 2.9 becomes 2. Negative values and NaN become 0.
        // For 3e9 the result is 2147483520, the largest float below 2^31, as floats of that size
        // are 128 apart; converting a float beyond the int range directly would be undefined in
        // C++.
        int32_t stored;
    } materialIndices[] = {{2.9f, 2}, {-3.7f, 0}, {7.0f, 7}, {std::numeric_limits<float>::quiet_NaN(), 0}, {3e9f, 2147483520}};
    for (const auto& entry : materialIndices)
    {
        shape.SetFloat(system, 15, entry.value);
        EXPECT_EQ(modules.shape.m_MeshMaterialIndex, entry.stored) << entry.value;
        // The integer goes back out as a float without loss, even at the upper limit, because
        // 2147483520 is itself a float.
        EXPECT_EQ(shape.GetFloat(system, 15), float(entry.stored));
    }
    shape.SetFloat(system, 17, -1.0f);
    EXPECT_TRUE(modules.shape.alignToDirection);
    // The previous write turned the switch on, so the small value has to turn it off actively.
    // Treating a value inside the dead band as no change would fail here.
    shape.SetFloat(system, 17, 0.0005f);
    EXPECT_FALSE(modules.shape.alignToDirection);
    force.SetFloat(system, 7, 1.0f);
    EXPECT_TRUE(modules.force.randomizePerFrame);
    EXPECT_EQ(force.GetFloat(system, 7), 1.0f);
    // Starts from the default, which is on, so an off result shows that the write arrived. The
    // second write then turns the switch on again with 0.5, which shows that a value need not be
    // near 1 to count as on.
    collision.SetFloat(system, 9, 0.0005f);
    EXPECT_FALSE(modules.collision.collidesWithDynamic);
    collision.SetFloat(system, 9, 0.5f);
    EXPECT_TRUE(modules.collision.collidesWithDynamic);
    // Damping is on for anything but exactly 0, even inside the switches' dead band.
    noise.SetFloat(system, 8, 0.0f);
    EXPECT_FALSE(modules.noise.damping);
    noise.SetFloat(system, 8, 0.0005f);
    EXPECT_TRUE(modules.noise.damping);
    // The same 0.0005 that just turned damping on turns the module off, because index 0 follows
    // the bool rule with its dead band and index 8 does not. The two setters cannot share one
    // conversion.
    noise.SetFloat(system, 0, 0.0005f);
    EXPECT_FALSE(modules.noise.enabled);

    // Index 13 wrote 3 to the offset curve earlier. The orbit curve with the similar name must
    // still hold its 0.
    EXPECT_EQ(modules.velocity.orbitalX.scalar, 0.0f) << "the offset and the orbit are separate curves";

    // Counts through bindings: cycle counts and the burst count are truncated and limited.
    const struct
    {
        uint64_t index;
        float value;
        // Integer fields need a pointer column of another type, so they have a table of their own
        // instead of rows in the float table above.
        const int32_t* field;
        int32_t stored;
    } counted[] = {{45, 8.9f, &modules.emission.m_BurstCount, 8}, {45, 2.5f, &modules.emission.m_BurstCount, 2},
        {45, -3.0f, &modules.emission.m_BurstCount, 0}, {30, 3.7f, &modules.emission.m_Bursts[1].cycleCount, 3},
        {30, -2.0f, &modules.emission.m_Bursts[1].cycleCount, 0}, {36, 3e9f, &modules.emission.m_Bursts[7].cycleCount, 2147483520}};
    // The burst count is limited to the number of slots, so 8.9 gives 8, while cycle counts have
    // no such limit and reach 2147483520. The last write to the burst count is -3, which leaves 0,
    // and the check at the end of this test relies on that.
    for (const auto& entry : counted)
    {
        emission.SetFloat(system, entry.index, entry.value);
        EXPECT_EQ(*entry.field, entry.stored) << entry.index << " <- " << entry.value;
        EXPECT_EQ(emission.GetFloat(system, entry.index), float(entry.stored));
    }
    // The light, trail and velocity switches, each on its own field, in order.
    const struct
    {
        const IParticleSystemModulePropertyBindings& bindings;
        uint64_t index;
        float value;
        // Each row points at its own bool, so a switch write that landed on a neighbouring field
        // would leave this one wrong or show up in the check after the loop.
        const bool* field;
        bool on;
    } switches[] = {{lights, 4, 0.0f, &modules.lights.range, false}, {lights, 3, 1.0f, &modules.lights.color, true},
        {lights, 5, -0.5f, &modules.lights.intensity, true}, {trail, 5, 0.0005f, &modules.trail.dieWithParticles, false},
        {trail, 8, 1.0f, &modules.trail.inheritParticleColor, true}, {velocity, 0, -1.0f, &modules.velocity.enabled, true},
        {velocity, 0, 0.0005f, &modules.velocity.enabled, false}};
    for (const auto& entry : switches)
    {
        entry.bindings.SetFloat(system, entry.index, entry.value);
        EXPECT_EQ(*entry.field, entry.on) << entry.index << " <- " << entry.value;
        // The getter answers with exactly 1 or 0 and does not give the written number back. A
        // light switch set with -0.5 reads as 1.
        EXPECT_EQ(entry.bindings.GetFloat(system, entry.index), entry.on ? 1.0f : 0.0f);
    }
    EXPECT_FALSE(modules.lights.range) << "a switch write leaves the others";

    // Indices past the tables change nothing.
    const float before = modules.shape.radius.value;
    // The last valid index is 32, so 33 is the first one past the table. The same holds for 25 in
    // the noise table, for 33 in the custom data table and for 46 in the emission table.
    shape.SetFloat(system, 33, 9.0f);
    noise.SetFloat(system, 25, 9.0f);
    customData.SetFloat(system, 33, 9.0f);
    EXPECT_EQ(modules.shape.radius.value, before);
    EXPECT_EQ(modules.noise.sizeAmount.scalar, 0.0f);
    // The last entry of the custom data table belongs to this component, which makes it the field
    // most likely to be hit if an index past the end were cut back to the last valid one.
    EXPECT_EQ(modules.customData.color[1].maxColor.a, 1.0f);
    // Remembered rather than written as a number, since the rows above have already moved it away
    // from its default.
    const float gravity = modules.initial.gravityModifier.minScalar;
    // The first index past this table is 30 and not 27, because its 27 entries start at 3.
    initial.SetFloat(system, 30, 5.0f);
    emission.SetFloat(system, 46, 5.0f);
    EXPECT_EQ(initial.GetFloat(system, 30), 0.0f);
    EXPECT_EQ(modules.initial.gravityModifier.minScalar, gravity);
    EXPECT_EQ(modules.emission.m_BurstCount, 0) << "the burst count is 0 after the count writes";
}

namespace
{
// A main module's node as older versions (or a careless writer) stored it: no clamps, the old
// float multiplier up to version 2 and the inherited velocity up to version 1.
struct StoredInitialModule
{
    // Filled in by each test and read by Transfer twice over: it is recorded in the node, and it
    // decides which fields are written at all. Changing it before writing is all a test needs to
    // get an older layout.
    int version = InitialModule::kStoredVersion;
    MinMaxCurve startLifetime{kMemParticles};
    MinMaxCurve startRotation{kMemParticles};
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = 1000;
    float inheritVelocity = 0.0f;
    float oldGravity = 0.0f;
    MinMaxCurve gravityModifier{kMemParticles};
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        // The version comes before the fields, as it belongs to the node and the reader needs it
        // to choose its conversions.
        t.SetVersion(version);
        // The names link this struct to the real module. The tolerant reader finds fields by name,
        // so a misspelt one would look like a field that is absent and the module would quietly
        // keep its old value.
        t.Transfer(startLifetime, "startLifetime");
        t.Transfer(startRotation, "startRotation");
        t.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        t.Transfer(maxNumParticles, "maxNumParticles");
        // Written for version 1 only. With version 2 or later the value set by the test never
        // reaches the bytes, and the module's own field must then stay at 0.
        if (version <= 1)
            t.Transfer(inheritVelocity, "inheritVelocity");
        // Both branches use the same stored name with different types, a float before and a curve
        // after. The reader cannot tell them apart by name alone, so the version or the type in
        // the tree has to decide.
        if (version <= 2)
            t.Transfer(oldGravity, "gravityModifier");
        else
            t.Transfer(gravityModifier, "gravityModifier");
    }
};

// The tree is generated from the same object that produced the bytes, so the two always describe
// the same version. The module is passed in already filled by the test, which makes it visible
// which fields the read replaces and which it leaves alone.
template<class Stored>
void ReadStoredModule(Stored& stored, InitialModule& module)
{
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    SafeReadBytes(module, bytes, tree);
}
}

TEST(ParticleModules, TheMainModuleStoresItsFieldsInOrderAndKeepsThemInRange)
{
    InitialModule module(kMemParticles);
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, InitialModule::kStoredVersion);
    // The order of the rows matters as much as the names. The plain reader has no tree to consult,
    // so swapping two fields in the module would make it read existing data into the wrong places.
    const struct
    {
        const char* name;
        const char* type;
    } fields[] = {{"enabled", "bool"}, {"startLifetime", "MinMaxCurve"}, {"startSpeed", "MinMaxCurve"}, {"startColor", "MinMaxGradient"},
        {"startSize", "MinMaxCurve"}, {"startSizeY", "MinMaxCurve"}, {"startSizeZ", "MinMaxCurve"}, {"startRotationX", "MinMaxCurve"},
        {"startRotationY", "MinMaxCurve"}, {"startRotation", "MinMaxCurve"}, {"randomizeRotationDirection", "float"},
        {"maxNumParticles", "int"}, {"size3D", "bool"}, {"rotation3D", "bool"}, {"gravityModifier", "MinMaxCurve"}};
    size_t count = 0;
    for (TypeTreeCursor child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling(), ++count)
    {
        // The guard against reading past the table when the module stores more fields than listed.
        // A module that stores fewer is caught by the count check after the loop.
        ASSERT_LT(count, std::size(fields));
        EXPECT_STREQ(child.Name(), fields[count].name);
        EXPECT_STREQ(child.Type(), fields[count].type) << fields[count].name;
    }
    EXPECT_EQ(count, std::size(fields));
    // The flag sits on the second of two neighbouring bools. They share one group of four bytes,
    // and a flag on the first as well would pad after each of them and move everything that
    // follows.
    EXPECT_TRUE(tree.Root().FindChildByPath("rotation3D").GetNode().m_MetaFlag & kMetaAlignBytes);
    EXPECT_EQ(tree.Root().FindChildByPath("maxNumParticles").GetNode().m_ByteSize, 4);

    // The streamed form: switch and padding, eight curves and the gradient, the float, the int, two
    // bool bytes, padding, then the gravity curve. The switch is written on whatever it held.
    module.enabled = false;
    module.randomizeRotationDirection = 0.25f;
    module.maxNumParticles = 77;
    module.size3D = true;
    module.gravityModifier.Reset(kMinMaxCurveConstant, -2.5f);
    // A newly made curve and gradient are written only to measure them, so the sum below follows
    // their own format and this test need not know it.
    MinMaxCurve curve(kMemParticles);
    MinMaxGradient gradient(kMemParticles);
    const size_t curveSize = WriteBinary(curve).size();
    // The offset of the float: 4 bytes for the switch with its padding, eight curves for lifetime,
    // speed, three sizes and three rotations, and one gradient. The maximum count follows 4 bytes
    // later and the two bools 8 bytes later.
    const size_t scalarsAt = 4 + 8 * curveSize + WriteBinary(gradient).size();
    std::vector<uint8_t> bytes = WriteBinary(module);
    // The 12 is made of 4 for the float, 4 for the int, 2 for the bools and 2 for padding. The
    // ASSERT stops the test when the layout is different, because the copies and the iterators
    // below use these offsets without further checks.
    ASSERT_EQ(bytes.size(), scalarsAt + 12 + curveSize);
    // Writing changes the module itself: the switch was off before the write and is on after it.
    // Code that writes a main module cannot expect the switch to keep an off value.
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(bytes[0], 1);
    float rotationDirection = 0.0f;
    int32_t maxParticles = 0;
    // Copying the bytes avoids reading a float through a byte pointer, which the aliasing rules of
    // C++ do not allow.
    std::memcpy(&rotationDirection, &bytes[scalarsAt], 4);
    std::memcpy(&maxParticles, &bytes[scalarsAt + 4], 4);
    EXPECT_EQ(rotationDirection, 0.25f);
    EXPECT_EQ(maxParticles, 77);
    // The order is size3D, rotation3D and two zeros of padding. Only the first bool was set, so a
    // swap of the two would show.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + scalarsAt + 8, bytes.begin() + scalarsAt + 12)), (std::vector<uint8_t>{1, 0, 0, 0}));

    // Both readers take the values back; the plain read clamps what the bytes carry out of range.
    for (const bool tolerant : {false, true})
    {
        InitialModule read(kMemParticles);
        // Turned off before the read, so the true that is checked afterwards has to come from the
        // reader and not from the constructor.
        read.enabled = false;
        tolerant ? SafeReadBytes(read, bytes, tree) : BinaryReadBytes(read, bytes);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.randomizeRotationDirection, 0.25f);
        EXPECT_EQ(read.maxNumParticles, 77);
        EXPECT_TRUE(read.size3D);
        EXPECT_FALSE(read.rotation3D);
        EXPECT_TRUE(IsConstant(read.gravityModifier, -2.5f)) << tolerant;
    }
    // A copy is patched instead of the module, since the aim is data that no writer with limits
    // would produce. At the two offsets 1.5 is read as 1 and -5 as 0.
    std::vector<uint8_t> outOfRange = bytes;
    const float direction = 1.5f;
    const int32_t negative = -5;
    std::memcpy(&outOfRange[scalarsAt], &direction, 4);
    std::memcpy(&outOfRange[scalarsAt + 4], &negative, 4);
    InitialModule read(kMemParticles);
    BinaryReadBytes(read, outOfRange);
    EXPECT_EQ(read.randomizeRotationDirection, 1.0f);
    EXPECT_EQ(read.maxNumParticles, 0);
}

TEST(ParticleModules, TheMainModuleClampsStoredValuesAndConvertsOlderVersions)
{
    // A clamp made of plain comparisons can let NaN through, as every comparison with it is false.
    // One row below stores it as the direction and expects 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int version;
        float lifetime;
        float rotation;
        float direction;
        int32_t maxParticles;
        // One column feeds both forms, the curve of version 3 and the float of the versions
        // before. The outcomes differ: -200000 in version 3 is cut to -100000, while -300000 in
        // version 2 is kept as it is.
        float gravity;
        float inheritVelocity;
        // What the module holds after the read.
        float lifetimeRead;
        float rotationRead;
        float directionRead;
        int32_t maxParticlesRead;
        float gravityRead;
        // The struct always gets 0.3, but only the version 1 row expects it back. The other rows
        // expect 0 because the value is not in their bytes.
        float inheritVelocityRead;
    } cases[] = {
        {3, 0.0f, 5000.0f, 1.5f, -5, -200000.0f, 0.3f, 0.0001f, 1745.3292f, 1.0f, 0, -100000.0f, 0.0f},
        {3, -2.0f, -5000.0f, -1.0f, 40, 200000.0f, 0.3f, 0.0001f, -1745.3292f, 0.0f, 40, 100000.0f, 0.0f},
        {3, 2.0f, 10.0f, nan, 12, 0.5f, 0.3f, 2.0f, 10.0f, 0.0f, 12, 0.5f, 0.0f},
        // The old float multiplier becomes a constant as stored, without the clamp.
        {2, 3.0f, 0.0f, 0.5f, 30, 0.5f, 0.3f, 3.0f, 0.0f, 0.5f, 30, 0.5f, 0.0f},
        {2, 3.0f, 0.0f, 0.5f, 30, -300000.0f, 0.3f, 3.0f, 0.0f, 0.5f, 30, -300000.0f, 0.0f},
        {1, 3.0f, 0.0f, 0.5f, 30, 2.0f, 0.3f, 3.0f, 0.0f, 0.5f, 30, 2.0f, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " lifetime " << c.lifetime);
        StoredInitialModule stored;
        stored.version = c.version;
        // Two constants are used so that the minimum is clamped along with the scalar. A stored 0
        // must become 0.0001 in both places, and a single constant would not say whether both
        // limits are applied.
        stored.startLifetime.Reset(kMinMaxCurveTwoConstants, c.lifetime);
        stored.startRotation.Reset(kMinMaxCurveConstant, c.rotation);
        stored.randomizeRotationDirection = c.direction;
        stored.maxNumParticles = c.maxParticles;
        stored.inheritVelocity = c.inheritVelocity;
        // Both forms of the gravity are filled in on every pass, and Transfer picks the one that
        // belongs to the version, so no branch is needed here.
        stored.oldGravity = c.gravity;
        stored.gravityModifier.Reset(kMinMaxCurveTwoConstants, c.gravity);
        InitialModule module(kMemParticles);
        // A state and a value that no row expects. If a conversion set only the scalar, the curve
        // state left here would fail the state check below.
        module.gravityModifier.Reset(kMinMaxCurveCurve, 9.0f);
        // The helper struct has no start speed, so 7 must survive the read. The default of 5 would
        // not do, as it could not be told apart from a field that was reset.
        module.startSpeed.Reset(kMinMaxCurveConstant, 7.0f);
        ReadStoredModule(stored, module);
        EXPECT_EQ(module.startLifetime.scalar, c.lifetimeRead);
        EXPECT_EQ(module.startLifetime.minScalar, c.lifetimeRead);
        EXPECT_EQ(module.startRotation.scalar, c.rotationRead);
        EXPECT_EQ(module.randomizeRotationDirection, c.directionRead);
        EXPECT_EQ(module.maxNumParticles, c.maxParticlesRead);
        // Old floats end as a constant. A version 3 curve keeps the two-constants state it was
        // stored with, which shows that the conversion is not applied to data that does not need
        // it.
        EXPECT_EQ(module.gravityModifier.minMaxState, c.version <= 2 ? kMinMaxCurveConstant : kMinMaxCurveTwoConstants);
        EXPECT_EQ(module.gravityModifier.scalar, c.gravityRead);
        EXPECT_EQ(module.gravityModifier.minScalar, c.gravityRead);
        EXPECT_EQ(module.inheritVelocity, c.inheritVelocityRead);
        // A field the data lacks keeps its value.
        EXPECT_TRUE(IsConstant(module.startSpeed, 7.0f));
    }

    // The present form never stores the inherited velocity.
    InitialModule module(kMemParticles);
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    // The name is absent from the tree of a newly made module. The field still exists in memory
    // for data converted from version 1, so this value is lost when the module is written again.
    EXPECT_TRUE(tree.Root().FindChildByPath("inheritVelocity").IsNull());
}

namespace
{
// A burst entry as any version stored it, without the normalising.
template<int kVersion>
struct StoredBurstOf
{
    // Taken from the template parameter, so every default-made entry already carries its version.
    // A resize on a list of first-version bursts gives proper entries without setting each of
    // them.
    int version = kVersion;
    float time = 0.0f;
    MinMaxCurve countCurve{kMemParticles};
    int32_t cycleCount = 1;
    float repeatInterval = 0.01f;
    uint32_t minCount = 0;
    uint32_t maxCount = 0;
    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(version);
        t.Transfer(time, "time");
        // Version 1 writes a pair of unsigned counts at the place where later versions write one
        // curve. The other fields keep their names and order in every version.
        if (version <= 1)
        {
            t.Transfer(minCount, "minCount");
            t.Transfer(maxCount, "maxCount");
        }
        else
            t.Transfer(countCurve, "countCurve");
        t.Transfer(cycleCount, "cycleCount");
        t.Transfer(repeatInterval, "repeatInterval");
    }
};
// Most tests want the present layout and differ only in the values, which this struct writes
// without limiting them as the real burst would.
typedef StoredBurstOf<ParticleSystemEmissionBurst::kStoredVersion> StoredBurst;

// An emission module's node: the present layout byte for byte at version 4, the old fields before.
struct StoredEmissionModule
{
    // Counts separately from the version of the bursts inside it. One test writes first-version
    // bursts in a module of the present version.
    int version = EmissionModule::kStoredVersion;
    bool enabled = true;
    MinMaxCurve rateOverTime{kMemParticles};
    MinMaxCurve rateOverDistance{kMemParticles};
    int32_t type = 0;
    MinMaxCurve rate{kMemParticles};
    int32_t counts[4] = {};
    // Four upper limits beside the four counts, because the old layout had four fixed burst slots,
    // each with a count, a maximum and a time.
    int32_t countMaxima[4] = {};
    float times[4] = {};
    int32_t burstCount = 0;
    std::vector<StoredBurst> bursts;
    // When not empty, stored in place of bursts.
    std::vector<StoredBurstOf<1>> firstBursts;
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(version);
        t.Transfer(enabled, "enabled");
        // Pads the single switch byte to four, as the real module does. Without it the plain
        // reader, which has no tree to follow, would start the curves three bytes early.
        t.Align();
        // The two version tests overlap. Version 2 writes the single rate and also the four old
        // slots, version 3 the two rates and the old slots, and version 4 the two rates alone.
        if (version <= 2)
        {
            t.Transfer(type, "m_Type");
            t.Transfer(rate, "rate");
        }
        else
        {
            t.Transfer(rateOverTime, "rateOverTime");
            t.Transfer(rateOverDistance, "rateOverDistance");
        }
        if (version <= 3)
        {
            const char* countNames[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
            const char* maxNames[] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
            const char* timeNames[] = {"time0", "time1", "time2", "time3"};
            for (int i = 0; i < 4; ++i)
            {
                // The fields are interleaved, so count, maximum and time of one slot stand
                // together before the next slot begins.
                t.Transfer(counts[i], countNames[i]);
                t.Transfer(countMaxima[i], maxNames[i]);
                t.Transfer(times[i], timeNames[i]);
            }
        }
        t.Transfer(burstCount, "m_BurstCount");
        t.Align();
        // Both lists go under the same name and only one is written, so an entry's own version
        // tells the reader which form it has. The test must leave the first-version list empty to
        // get the usual bursts.
        if (firstBursts.empty())
            t.Transfer(bursts, "m_Bursts");
        else
            t.Transfer(firstBursts, "m_Bursts");
        t.Align();
    }
};

// Stores what it is given without limits, so negative times, zero intervals and similar values
// reach the bytes and the reader has to deal with them.
StoredBurst MakeStoredBurst(float time, float count, int32_t cycles, float interval)
{
    StoredBurst burst;
    burst.time = time;
    burst.countCurve.Reset(kMinMaxCurveConstant, count);
    burst.cycleCount = cycles;
    burst.repeatInterval = interval;
    return burst;
}

// The plain reader may only be chosen when the struct is at the present version, since it works
// from the bytes alone and assumes today's layout. The tests that store older versions or
// first-version bursts therefore pass true.
void ReadEmission(StoredEmissionModule& stored, EmissionModule& module, bool tolerant)
{
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    tolerant ? SafeReadBytes(module, bytes, tree) : BinaryReadBytes(module, bytes);
}
}

TEST(ParticleModules, TheEmissionModuleStoresItsBurstsAsAListOfTheSlotsInUse)
{
    EmissionModule module(kMemParticles);
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, EmissionModule::kStoredVersion);
    const char* const names[] = {"enabled", "rateOverTime", "rateOverDistance", "m_BurstCount", "m_Bursts"};
    const char* const types[] = {"bool", "MinMaxCurve", "MinMaxCurve", "int", "vector"};
    size_t count = 0;
    for (TypeTreeCursor child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling(), ++count)
    {
        ASSERT_LT(count, std::size(names));
        EXPECT_STREQ(child.Name(), names[count]);
        EXPECT_STREQ(child.Type(), types[count]) << names[count];
    }
    EXPECT_EQ(count, std::size(names));
    // List elements are described once in the tree, under the path of the array's data, however
    // many entries there are. The element type and its version can be checked even though no burst
    // is in use yet.
    const TypeTreeCursor entry = tree.Root().FindChildByPath("m_Bursts.Array.data");
    ASSERT_FALSE(entry.IsNull());
    EXPECT_STREQ(entry.Type(), "ParticleSystemEmissionBurst");
    EXPECT_EQ(entry.GetNode().m_Version, ParticleSystemEmissionBurst::kStoredVersion);
    EXPECT_STREQ(entry.FindChildByPath("repeatInterval").Type(), "float");

    // Two slots in use are written; the others are not.
    module.rateOverTime.Reset(kMinMaxCurveConstant, 4.0f);
    // The count is set directly here, and it alone decides how much of the array is written.
    // Filling a slot does not raise it.
    module.m_BurstCount = 2;
    module.m_Bursts[1].time = 0.5f;
    module.m_Bursts[1].countCurve.Reset(kMinMaxCurveTwoConstants, 6.0f);
    module.m_Bursts[1].countCurve.minScalar = 2.0f;
    module.m_Bursts[1].cycleCount = 3;
    module.m_Bursts[1].repeatInterval = 0.3f;
    // Set on purpose beyond the count of 2. The readers below must give 0 for this slot, so the 9
    // may not turn up in the bytes.
    module.m_Bursts[2].time = 9.0f;
    const std::vector<uint8_t> bytes = WriteBinary(module);
    MinMaxCurve curve(kMemParticles);
    const size_t curveSize = WriteBinary(curve).size();
    // From left to right: switch with padding, two rate curves, the burst count, the length of the
    // list, and two entries. An entry has 12 bytes for time, cycle count and interval beside its
    // curve.
    EXPECT_EQ(bytes.size(), 4 + 2 * curveSize + 4 + 4 + 2 * (12 + curveSize));
    for (const bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant" : "plain");
        EmissionModule read(kMemParticles);
        tolerant ? SafeReadBytes(read, bytes, tree) : BinaryReadBytes(read, bytes);
        EXPECT_TRUE(IsConstant(read.rateOverTime, 4.0f));
        EXPECT_EQ(read.m_BurstCount, 2);
        EXPECT_EQ(read.m_Bursts[1].time, 0.5f);
        EXPECT_EQ(read.m_Bursts[1].countCurve.minMaxState, kMinMaxCurveTwoConstants);
        EXPECT_EQ(read.m_Bursts[1].countCurve.minScalar, 2.0f);
        // Minimum and scalar differ, so reading them in the wrong order or filling both from one
        // value would show.
        EXPECT_EQ(read.m_Bursts[1].countCurve.scalar, 6.0f);
        EXPECT_EQ(read.m_Bursts[1].cycleCount, 3);
        EXPECT_EQ(read.m_Bursts[1].repeatInterval, 0.3f);
        EXPECT_EQ(read.m_Bursts[2].time, 0.0f);
    }
}

TEST(ParticleModules, TheEmissionModuleKeepsReadBurstsUsableWhateverWasStored)
{
    // Counts clamp to the eight slots; entries are normalised by both readers.
    const struct
    {
        int32_t storedCount;
        // The stored number and the real length of the list are separate fields in the data and
        // can disagree. The row with -3 has no entries at all and must end with a count of 0.
        size_t entries;
        int32_t count;
    } counts[] = {{12, 12, 8}, {-3, 0, 0}, {3, 3, 3}};
    for (const bool tolerant : {false, true})
    {
        for (const auto& c : counts)
        {
            SCOPED_TRACE(testing::Message() << (tolerant ? "tolerant " : "plain ") << c.storedCount);
            StoredEmissionModule stored;
            stored.burstCount = c.storedCount;
            // Entry i gets the time i and the count i + 1, so every slot can be recognised: slot 2
            // must come back with time 2 and count 3.
            for (size_t i = 0; i < c.entries; ++i)
                stored.bursts.push_back(MakeStoredBurst(float(i), float(i + 1), 1, 0.5f));
            if (c.entries >= 3)
            {
                // Time, cycle count and interval are all out of range here. They come back as 0, 0
                // and 0.0001, and the NaN interval of the next entry also becomes 0.0001. An
                // interval above zero matters because repeated bursts are spaced by it.
                stored.bursts[0] = MakeStoredBurst(-1.0f, 5.0f, -2, 0.0f);
                stored.bursts[1].repeatInterval = std::numeric_limits<float>::quiet_NaN();
            }
            EmissionModule module(kMemParticles);
            ReadEmission(stored, module, tolerant);
            EXPECT_EQ(module.m_BurstCount, c.count);
            if (c.entries >= 3)
            {
                EXPECT_EQ(module.m_Bursts[0].time, 0.0f);
                EXPECT_EQ(module.m_Bursts[0].cycleCount, 0);
                EXPECT_EQ(module.m_Bursts[0].repeatInterval, 0.0001f);
                EXPECT_EQ(module.m_Bursts[1].repeatInterval, 0.0001f);
                EXPECT_EQ(module.m_Bursts[2].time, 2.0f);
                EXPECT_TRUE(IsConstant(module.m_Bursts[2].countCurve, 3.0f));
            }
            if (c.entries == 12)
            {
                // With twelve stored entries, slot 7 must hold the eighth, whose count is 7 + 1 =
                // 8. The four entries beyond the fixed array are read past and dropped.
                EXPECT_TRUE(IsConstant(module.m_Bursts[7].countCurve, 8.0f));
            }
        }

        // A slot past the stored entries keeps its state and scalar with a flat curve in place of its
        // keys, so putting it in use later evaluates to its scalar.
        SCOPED_TRACE(tolerant ? "tolerant" : "plain");
        EmissionModule module(kMemParticles);
        // A reference into the module, so the same curve can be inspected after the read. The
        // module has to stay in place for as long as it is used.
        MinMaxCurve& later = module.m_Bursts[3].countCurve;
        later.Reset(kMinMaxCurveTwoCurves, 4.0f);
        // A peak of 3 in the middle and 0 at both ends. If these keys survived, the results would
        // vary over time, while a flat curve gives the scalar at every point.
        const Keyframe keys[] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 3.0f), Keyframe(1.0f, 0.0f)};
        later.EnsureMaxCurve().curve.Assign(keys, keys + 3);
        // The keys were changed directly, so the fitted form has to be brought in line by hand.
        // The curve then goes into the read in a consistent state.
        later.RebuildOptimized();
        StoredEmissionModule stored;
        stored.burstCount = 1;
        // One stored burst fills slot 0 only, which puts slot 3 past the end of the stored
        // entries, where no data replaces its curve.
        stored.bursts.push_back(MakeStoredBurst(0.0f, 2.0f, 1, 0.1f));
        ReadEmission(stored, module, tolerant);
        EXPECT_EQ(later.minMaxState, kMinMaxCurveTwoCurves);
        EXPECT_EQ(later.scalar, 4.0f);
        ASSERT_NE(later.maxCurve, nullptr);
        ASSERT_NE(later.minCurve, nullptr);
        for (const float t : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(later.Evaluate(t, 0.5f), 4.0f) << t;
        EmissionModulePropertyBindings bindings;
        ParticleSystem system(kMemParticles, kCreateObjectDefault);
        // The curve is copied into a live system so that the binding can work on it. Raising the
        // count from 0 to 4 brings slot 3 into use without writing its curve, so it must already
        // evaluate to 4 at any time.
        system.GetModules().emission.m_Bursts[3].countCurve = later;
        bindings.SetFloat(system, 45, 4.0f);
        EXPECT_EQ(system.GetModules().emission.m_BurstCount, 4);
        EXPECT_EQ(system.GetModules().emission.m_Bursts[3].countCurve.Evaluate(0.25f, 0.0f), 4.0f);
    }
}

TEST(ParticleModules, TheEmissionModuleConvertsOlderVersions)
{
    // Up to version 2 one rate served time or distance by its type.
    for (const int32_t type : {0, 1})
    {
        StoredEmissionModule stored;
        stored.version = 2;
        stored.type = type;
        stored.rate.Reset(kMinMaxCurveConstant, 3.0f);
        // One burst is stored for both types. It stays in use when the rate was by time and is
        // dropped when it was by distance, where the count must read 0.
        stored.burstCount = 1;
        stored.bursts.push_back(MakeStoredBurst(0.0f, 2.0f, 1, 0.1f));
        EmissionModule module(kMemParticles);
        ReadEmission(stored, module, true);
        // The stored 3 goes to exactly one of the two rates and the other becomes 0. Leaving the
        // time rate at its default of 10 would make a distance emitter also emit over time.
        EXPECT_TRUE(IsConstant(module.rateOverTime, type == 0 ? 3.0f : 0.0f)) << type;
        EXPECT_TRUE(IsConstant(module.rateOverDistance, type == 0 ? 0.0f : 3.0f)) << type;
        EXPECT_EQ(module.m_BurstCount, type == 0 ? 1 : 0) << type;
    }

    // Up to version 3 the first four slots came from count pairs and times; up to version 1 the
    // lower count alone.
    for (const int version : {3, 1})
    {
        SCOPED_TRACE(version);
        StoredEmissionModule stored;
        stored.version = version;
        // An equal pair of count and maximum becomes one constant, here 5. The pair 2 and 6 in the
        // next slot becomes two constants with 2 as the minimum and 6 as the scalar.
        stored.counts[0] = 5;
        stored.countMaxima[0] = 5;
        // The old times are limited in the same way as new ones, so -1 becomes 0.
        stored.times[0] = -1.0f;
        stored.counts[1] = 2;
        stored.countMaxima[1] = 6;
        stored.times[1] = 0.5f;
        EmissionModule module(kMemParticles);
        ReadEmission(stored, module, true);
        EXPECT_TRUE(IsConstant(module.m_Bursts[0].countCurve, 5.0f));
        EXPECT_EQ(module.m_Bursts[0].time, 0.0f);
        EXPECT_EQ(module.m_Bursts[1].time, 0.5f);
        // Slot 2 was stored with zeros. It must end at 0 and not at the default count of 30, which
        // shows that all old slots are taken over, not just those with a count.
        EXPECT_TRUE(IsConstant(module.m_Bursts[2].countCurve, 0.0f));
        if (version == 1)
            EXPECT_TRUE(IsConstant(module.m_Bursts[1].countCurve, 2.0f));
        else
        {
            EXPECT_EQ(module.m_Bursts[1].countCurve.minMaxState, kMinMaxCurveTwoConstants);
            EXPECT_EQ(module.m_Bursts[1].countCurve.minScalar, 2.0f);
            EXPECT_EQ(module.m_Bursts[1].countCurve.scalar, 6.0f);
        }
    }

    // A first-version burst held a count range.
    StoredEmissionModule stored;
    // The module itself is of the present version and only its entries are old. The conversion
    // therefore has to be made by the burst: 7 and 7 become a constant, 3 and 9 become two
    // constants.
    stored.burstCount = 2;
    stored.firstBursts.resize(2);
    stored.firstBursts[0].minCount = stored.firstBursts[0].maxCount = 7;
    stored.firstBursts[1].minCount = 3;
    stored.firstBursts[1].maxCount = 9;
    EmissionModule module(kMemParticles);
    ReadEmission(stored, module, true);
    EXPECT_TRUE(IsConstant(module.m_Bursts[0].countCurve, 7.0f));
    EXPECT_EQ(module.m_Bursts[1].countCurve.minMaxState, kMinMaxCurveTwoConstants);
    EXPECT_EQ(module.m_Bursts[1].countCurve.minScalar, 3.0f);
    EXPECT_EQ(module.m_Bursts[1].countCurve.scalar, 9.0f);
}

namespace
{
// Keeps a module together with the state that one call hands to the next, so a test can run many
// steps in a row. A new object is needed for each scenario, since the remainder and the random
// state carry over.
struct EmissionRun
{
    EmissionModule module{kMemParticles};
    ParticleSystemEmissionState state;
    // Passed by reference to the emission call, which reports through it how many particles came
    // from the rate, apart from the total it returns.
    uint64_t overTime = 0;

    EmissionRun()
    {
        // A fixed seed makes every run give the same draws, so the tests that look at random
        // counts cannot pass one time and fail another.
        state.Reset(5);
        // The default rate is 10 a second and would mix into the totals. With 0, a test sees only
        // the bursts unless it sets a rate itself.
        module.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    }
    void AddBurst(float time, float count, int32_t cycles, float interval)
    {
        // Takes the next free slot and raises the count in one step. There is no bound check, so a
        // run may add at most eight bursts.
        ParticleSystemEmissionBurst& burst = module.m_Bursts[module.m_BurstCount++];
        burst.time = time;
        burst.countCurve.Reset(kMinMaxCurveConstant, count);
        burst.cycleCount = cycles;
        burst.repeatInterval = interval;
    }
    // The totals of steps of length step over one loop of the duration.
    std::vector<uint64_t> Loop(float duration, float step, uint32_t limit = 1000)
    {
        std::vector<uint64_t> totals;
        // Both ends are computed from the index instead of being added up, so a step begins
        // exactly where the last one ended. The steps used here are powers of two, which are exact
        // in binary. With a duration of 1 and steps of 0.125 there are eight calls, and the last
        // one ends at 1 without wrapping to 0.
        for (int i = 0; float(i) * step < duration; ++i)
            totals.push_back(EmissionModule::EmitOverTime(state, overTime, module, float(i) * step, float(i + 1) * step, duration, limit));
        return totals;
    }
};
}

TEST(ParticleEmission, RatesDistanceAndBurstsCountAsSpecified)
{
    // Fractions carry over and are never rounded up: 4 a second in eighths of a second.
    {
        EmissionRun run;
        run.module.rateOverTime.Reset(kMinMaxCurveConstant, 4.0f);
        // Each step adds 4 * 0.125 = 0.5. The first step holds 0.5 and gives 0, the second reaches
        // 1 and gives 1 with nothing left over, and so on. Rounding up would already emit in the
        // first step.
        EXPECT_EQ(run.Loop(1.0f, 0.125f), (std::vector<uint64_t>{0, 1, 0, 1, 0, 1, 0, 1}));
        // The spacing is the inverse of the amount per step, 1 / 0.5 = 2. It is above 1 when a
        // step adds less than one particle.
        EXPECT_EQ(run.state.emitSpacing, 2.0f);
        EXPECT_EQ(run.state.emitRemainder, 0.0f);
    }
    // A rate of 0 emits nothing, keeps the fraction, spaces by 1, and still takes its draw.
    {
        EmissionRun run;
        run.state.emitRemainder = 0.75f;
        // A copy of the generator is moved on by one draw and compared afterwards. A step without
        // a rate must still take that draw, otherwise every later random value in the run would
        // shift when a rate touches 0.
        Rand expected = run.state.random;
        expected.GetFloat();
        EXPECT_EQ(EmissionModule::EmitOverTime(run.state, run.overTime, run.module, 0.0f, 0.5f, 1.0f, 1000), 0u);
        EXPECT_EQ(run.state.emitRemainder, 0.75f);
        // The inverse of an amount of 0 would be a division by zero, so a fixed 1 is expected in
        // its place.
        EXPECT_EQ(run.state.emitSpacing, 1.0f);
        EXPECT_EQ(run.state.random.w, expected.w);
    }

    // Bursts, one loop each: the totals per step.
    const struct
    {
        const char* name;
        float time;
        float count;
        int32_t cycles;
        float interval;
        float duration;
        float step;
        std::vector<uint64_t> totals;
    } bursts[] = {
        {"three cycles fire at 0.25, 0.5 and 0.75 and not at 1", 0.25f, 30, 3, 0.25f, 2.0f, 0.125f,
            {0, 0, 30, 30, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a burst at a step's end fires in the next step", 0.5f, 7, 1, 0.01f, 1.0f, 0.25f, {0, 0, 7, 0}},
        {"without end every interval", 0.0f, 2, 0, 0.5f, 2.0f, 0.25f, {2, 2, 0, 2, 0, 2, 0, 2}},
        {"a negative count counts nothing", 0.0f, -40, 1, 0.01f, 1.0f, 0.5f, {0, 0}},
        {"a huge count stays in range", 0.0f, 1e20f, 1, 0.01f, 1.0f, 0.5f, {uint64_t(INT32_MAX), 0}},
        {"a count that is no number counts nothing", 0.0f, std::numeric_limits<float>::quiet_NaN(), 1, 0.01f, 1.0f, 0.5f, {0, 0}},
    };
    // In these rows the first occurrence fires in the step that starts at or before it and ends
    // after it. Repeats fire as soon as a step's end reaches them. With steps of 0.125, a burst at
    // 0.25 fires in step 2 and its repeat at 0.5 in step 3, which ends there, and the repeat at
    // 0.75 fires in step 5.
    for (const auto& b : bursts)
    {
        EmissionRun run;
        run.AddBurst(b.time, b.count, b.cycles, b.interval);
        // One call covers the whole loop and compares the list step by step, so a burst that fires
        // one step early is caught although the sum would be right. A count of 1e20 becomes
        // INT32_MAX, and a negative count or NaN becomes 0.
        EXPECT_EQ(run.Loop(b.duration, b.step), b.totals) << b.name;
    }
    // A single step across several occurrences fires once.
    {
        EmissionRun run;
        run.AddBurst(0.25f, 30, 3, 0.25f);
        // The step from 0.375 to 0.875 passes the occurrences at 0.5 and 0.75. The result is 30
        // and not 60, so a long frame loses repeats instead of piling them up.
        EXPECT_EQ(EmissionModule::EmitOverTime(run.state, run.overTime, run.module, 0.375f, 0.875f, 2.0f, 1000), 30u);
    }
    // A burst at the loop's end fires in the step that wraps.
    {
        EmissionRun run;
        run.AddBurst(1.0f, 9, 1, 0.01f);
        EXPECT_EQ(EmissionModule::EmitOverTime(run.state, run.overTime, run.module, 0.5f, 1.0f, 1.0f, 1000), 0u);
        // An end before the start marks the step that wraps round the loop. It runs from 0.75 to 1
        // and on to 0.25, and so passes the burst that sits at 1, which the step ending exactly at
        // 1 had left alone.
        EXPECT_EQ(EmissionModule::EmitOverTime(run.state, run.overTime, run.module, 0.75f, 0.25f, 1.0f, 1000), 9u);
    }
    // Two constants 2 and 5, either way round, give each of 2 to 5.
    for (const bool swapped : {false, true})
    {
        EmissionRun run;
        MinMaxCurve curve(kMemParticles);
        curve.Reset(kMinMaxCurveTwoConstants, swapped ? 2.0f : 5.0f);
        // Reset gives both numbers the same value, so the minimum has to be set after it. In the
        // swapped case the minimum is larger than the scalar, and the same range from 2 to 5 is
        // expected.
        curve.minScalar = swapped ? 5.0f : 2.0f;
        bool seen[6] = {};
        for (int i = 0; i < 200; ++i)
        {
            const int32_t count = EmissionModule::EvaluateBurstCount(run.state, curve, 0.5f);
            // These assertions come before the array access. A count outside 2 to 5 ends the test
            // instead of writing outside the six elements.
            ASSERT_GE(count, 2);
            ASSERT_LE(count, 5);
            seen[count] = true;
        }
        // Both ends must turn up as well as the values between them. Cutting a random value
        // between 2 and 5 down to an integer would practically never give 5.
        EXPECT_TRUE(seen[2] && seen[3] && seen[4] && seen[5]) << swapped;
    }

    // A huge or endless rate asks for no more than the cap; the fraction below it carries over.
    for (const float rate : {1e30f, std::numeric_limits<float>::infinity()})
    {
        EmissionRun run;
        run.module.rateOverTime.Reset(kMinMaxCurveConstant, rate);
        // The cap of 1000 wins over any rate. With an infinite rate the amount is infinite too, so
        // it has to be limited before it is turned into an integer.
        EXPECT_EQ(EmissionModule::EmitOverTime(run.state, run.overTime, run.module, 0.0f, 1.0f, 5.0f, 1000), 1000u) << rate;
        EXPECT_EQ(run.overTime, 1000u);
        // The remainder must be an ordinary 0. An infinity or NaN kept here would spoil every
        // later step of the same system.
        EXPECT_EQ(run.state.emitRemainder, 0.0f);
        run.module.rateOverDistance.Reset(kMinMaxCurveConstant, rate);
        EXPECT_EQ(EmissionModule::EmitOverDistance(run.state, run.module, Vector3f(0, 0, 3), 0.0f, 0.5f, 5.0f, 30), 30u) << rate;
    }

    // By distance: 2 per unit at 3 units a second over half a second; a rate of exactly 0 draws
    // nothing and keeps the state.
    {
        EmissionRun run;
        run.module.rateOverDistance.Reset(kMinMaxCurveConstant, 2.0f);
        // The distance is the speed times the step, 3 * 0.5 = 1.5 units, and at 2 per unit that
        // makes 3 particles. The spacing on the next line is again the inverse of that amount.
        EXPECT_EQ(EmissionModule::EmitOverDistance(run.state, run.module, Vector3f(0, 3, 0), 0.0f, 0.5f, 5.0f, 1000), 3u);
        EXPECT_EQ(run.state.emitSpacing, 1.0f / 3.0f);
        run.module.rateOverDistance.Reset(kMinMaxCurveConstant, 0.0f);
        run.state.emitRemainder = 0.5f;
        // The random word is remembered because a distance rate of 0 must not draw at all. This is
        // the opposite of the time rate above, which takes its draw even at 0, so the two
        // functions cannot share one early exit.
        const uint32_t w = run.state.random.w;
        EXPECT_EQ(EmissionModule::EmitOverDistance(run.state, run.module, Vector3f(0, 3, 0), 0.0f, 0.5f, 5.0f, 1000), 0u);
        EXPECT_EQ(run.state.random.w, w);
        EXPECT_EQ(run.state.emitRemainder, 0.5f);
    }

    // Consistency over every slot: times into the loop, intervals at least 0.01.
    EmissionModule module(kMemParticles);
    // Slots 6 and 7 are used while the burst count is 0, which shows that the check goes over the
    // whole array and not just the slots in use.
    module.m_Bursts[6].time = 9.0f;
    module.m_Bursts[7].time = -1.0f;
    module.m_Bursts[7].repeatInterval = 0.0f;
    module.CheckConsistency(2.0f);
    EXPECT_EQ(module.m_Bursts[6].time, 2.0f);
    EXPECT_EQ(module.m_Bursts[7].time, 0.0f);
    // The smallest interval is 0.01 here, a hundred times the 0.0001 that the readers and the
    // bindings allow. A value can therefore pass those and still be raised by this check.
    EXPECT_EQ(module.m_Bursts[7].repeatInterval, 0.01f);
}

namespace
{
// The stored field names of a module, in order.
template<class Module>
std::vector<std::string> StoredFieldNames(Module& module)
{
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    std::vector<std::string> names;
    // Only direct children are visited. A curve appears as one name, without the fields it stores
    // inside.
    for (TypeTreeCursor child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.Name());
    return names;
}

// Written, read back by both readers into fresh modules and written again: the same bytes.
template<class Module>
void ExpectStoredFormRoundTrips(Module& module, const std::vector<std::string>& names)
{
    // The written bytes are compared instead of the fields, so the function fits every module type
    // without knowing its members. The caller must give the module values within their limits,
    // because a reader that clamps would make the second set of bytes differ. The changed fields
    // should also differ from their defaults, or a field that is never read back would go
    // unnoticed.
    EXPECT_EQ(StoredFieldNames(module), names) << Module::GetTypeString();
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    const std::vector<uint8_t> bytes = WriteBinary(module);
    for (const bool tolerant : {false, true})
    {
        // A new module for each reader, so neither can profit from what the other has filled in.
        Module read(kMemParticles);
        tolerant ? SafeReadBytes(read, bytes, tree) : BinaryReadBytes(read, bytes);
        EXPECT_EQ(WriteBinary(read), bytes) << Module::GetTypeString() << (tolerant ? " tolerant" : " plain");
    }
}
}

TEST(ParticleModules, TheSizeModulesStoreTheirCurvesAndKeepTheSpeedRangeAtOrAboveZero)
{
    SizeBySpeedModule module(kMemParticles);
    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    EXPECT_EQ(StoredFieldNames(module), (std::vector<std::string>{"enabled", "curve", "y", "z", "range", "separateAxes"}));
    EXPECT_STREQ(tree.Root().FindChildByPath("range").Type(), "Vector2f");
    // The two floats of the range are marked for compact style, and the bool after them carries
    // the align flag that closes the module on a multiple of four.
    EXPECT_TRUE(tree.Root().FindChildByPath("range").GetNode().m_MetaFlag & kMetaCompactStyle);
    EXPECT_TRUE(tree.Root().FindChildByPath("separateAxes").GetNode().m_MetaFlag & kMetaAlignBytes);

    module.enabled = true;
    module.y.Reset(kMinMaxCurveConstant, 4.0f);
    module.range[0] = -2.0f;  // written as held, read back at 0
    module.range[1] = 3.0f;
    module.separateAxes = true;
    const std::vector<uint8_t> bytes = WriteBinary(module);
    MinMaxCurve curve(kMemParticles);
    // Brought to the state of the module's untouched curves, so that its size stands for theirs.
    // The y curve was made a constant and is measured by itself, because the two states need not
    // take the same space.
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    const size_t curveSize = WriteBinary(curve).size();
    // The parts are the switch with padding, three curves, 8 bytes for the two floats of the
    // range, and 4 for the bool with its padding.
    EXPECT_EQ(bytes.size(), 4 + curveSize + WriteBinary(module.y).size() + curveSize + 8 + 4);
    for (const bool tolerant : {false, true})
    {
        SizeBySpeedModule read(kMemParticles);
        tolerant ? SafeReadBytes(read, bytes, tree) : BinaryReadBytes(read, bytes);
        EXPECT_TRUE(read.enabled) << tolerant;
        EXPECT_TRUE(IsConstant(read.y, 4.0f)) << tolerant;
        EXPECT_EQ(read.curve.minMaxState, kMinMaxCurveCurve) << tolerant;
        // Writing keeps the -2 and reading raises it to 0. The limit is applied on the way in, so
        // it also covers data that came from elsewhere.
        EXPECT_EQ(read.range[0], 0.0f) << tolerant;
        EXPECT_EQ(read.range[1], 3.0f) << tolerant;
        EXPECT_TRUE(read.separateAxes) << tolerant;
    }
    SizeModule size(kMemParticles);
    size.separateAxes = true;
    size.z.Reset(kMinMaxCurveConstant, 0.5f);
    SizeModule back(kMemParticles);
    BinaryReadBytes(back, WriteBinary(size));
    EXPECT_TRUE(back.separateAxes);
    EXPECT_TRUE(IsConstant(back.z, 0.5f));
}

TEST(ParticleModules, TheSizeModulesScaleStartSizesByAgeAndBySpeed)
{
    // One particle at half its life moving at 0.5 and one at rest, start sizes 2.
    ParticleSystemParticles p(kMemParticles);
    p.SetUsesSize();
    p.Resize(4);
    for (size_t i = 0; i < 4; ++i)
    {
        p.startSize[0][i] = 2.0f;
        p.agePercent[i] = 50.0f;
        // The index serves as the seed, so the particles differ in their random value and yet do
        // so in the same way on every run.
        p.randomSeed[i] = uint32_t(i);
    }
    p.velocity[0][0] = 0.5f;
    const auto constant = [](MinMaxCurve& curve, float value) { curve.Reset(kMinMaxCurveConstant, value); };
    const struct
    {
        const char* what;
        // Two special values share the column with real factors. NaN leaves the module's default
        // ramp in place, and 0 means that the module is not run at all.
        float overLifetime;  // NaN: the default ramp; 0: off
        float bySpeed;
        Vector2f range;
        // With both default ramps the moving particle has 2 * 0.5 for its age * 0.5 for its speed,
        // which is 0.5. The resting one has a speed factor of 0 and so a size of 0. With
        // constants, 2 * 2 * 3 = 12 holds for both particles.
        float moving, resting;
    } cases[] = {
        {"both default ramps", NAN, NAN, Vector2f(0.0f, 1.0f), 0.5f, 0.0f},
        {"a negative factor gives size 0", -0.5f, 0.0f, Vector2f(0.0f, 1.0f), 0.0f, 0.0f},
        {"the factors multiply", 2.0f, 3.0f, Vector2f(0.0f, 1.0f), 12.0f, 12.0f},
        {"by speed alone scales the start size", 0.0f, 3.0f, Vector2f(0.0f, 1.0f), 6.0f, 6.0f},
        {"an empty range (2, 2) reads speeds up to 2 as 0", 0.0f, NAN, Vector2f(2.0f, 2.0f), 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SizeModule size(kMemParticles);
        SizeBySpeedModule bySpeed(kMemParticles);
        // A value differs from itself only when it is NaN, so the curve is replaced only if the
        // row gives a real number.
        if (c.overLifetime == c.overLifetime)
            constant(size.curve, c.overLifetime);
        if (c.bySpeed == c.bySpeed)
            constant(bySpeed.curve, c.bySpeed);
        bySpeed.range[0] = c.range.x;
        bySpeed.range[1] = c.range.y;
        // Twice in a row: sizes come from the start sizes each time.
        for (int pass = 0; pass < 2; ++pass)
        {
            // Tells the second module whether the sizes were already computed in this pass. If so,
            // it multiplies them; if not, it begins from the start sizes.
            const bool first = c.overLifetime != 0.0f;
            if (first)
                size.Update(p, 0, 4);
            // With speed alone the flag is false, and both passes give 2 * 3 = 6. Multiplying the
            // sizes left by the first pass would give 18 in the second. When both modules run, the
            // first one begins again from the start sizes, so 12 stays 12.
            if (c.bySpeed != 0.0f)
                bySpeed.Update(p, 0, 4, first);
        }
        EXPECT_FLOAT_EQ(p.size[0][0], c.moving) << c.what;
        EXPECT_FLOAT_EQ(p.size[0][1], c.resting) << c.what;
    }
}

TEST(ParticleModules, ModulesWithStoredFieldsReadBackWhatTheyWrote)
{
    ParticleSystemModuleSet set(kMemParticles);
    ParticleSystemModuleSet& m = set;
    m.inheritVelocity.enabled = true;
    // In each block below some fields leave their defaults before the module is checked. The bytes
    // of a new module would then differ if a reader skipped one of them.
    m.inheritVelocity.m_Mode = 1;
    m.inheritVelocity.m_Curve.Reset(kMinMaxCurveTwoConstants, 3.0f);
    m.inheritVelocity.m_Curve.minScalar = -2.0f;
    ExpectStoredFormRoundTrips(m.inheritVelocity, {"enabled", "m_Mode", "m_Curve"});
    m.rotation.separateAxes = true;
    m.rotation.x.Reset(kMinMaxCurveConstant, 1.5f);
    ExpectStoredFormRoundTrips(m.rotation, {"enabled", "x", "y", "curve", "separateAxes"});
    m.rotationBySpeed.range[1] = 7.0f;
    m.rotationBySpeed.y.Reset(kMinMaxCurveCurve, 2.0f);
    // Here the switch for separate axes comes before the range, while the size module by speed
    // stores the range first. The two look alike but cannot share one list of names.
    ExpectStoredFormRoundTrips(m.rotationBySpeed, {"enabled", "x", "y", "curve", "separateAxes", "range"});
    m.color.enabled = true;
    m.color.gradient.maxColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    ExpectStoredFormRoundTrips(m.color, {"enabled", "gradient"});
    m.colorBySpeed.range[0] = 2.0f;
    ExpectStoredFormRoundTrips(m.colorBySpeed, {"enabled", "gradient", "range"});
    m.force.inWorldSpace = true;
    m.force.randomizePerFrame = true;
    m.force.z.Reset(kMinMaxCurveConstant, -4.0f);
    ExpectStoredFormRoundTrips(m.force, {"enabled", "x", "y", "z", "inWorldSpace", "randomizePerFrame"});
    m.clampVelocity.dampen = 0.5f;
    m.clampVelocity.separateAxis = true;
    m.clampVelocity.magnitude.Reset(kMinMaxCurveConstant, 6.0f);
    ExpectStoredFormRoundTrips(m.clampVelocity, {"enabled", "x", "y", "z", "magnitude", "separateAxis", "inWorldSpace", "multiplyDragByParticleSize",
        "multiplyDragByParticleVelocity", "dampen", "drag"});
    m.externalForces.multiplier = 2.5f;
    ExpectStoredFormRoundTrips(m.externalForces, {"enabled", "multiplier"});
    m.customData.mode[1] = 2;
    m.customData.vectorComponentCount[0] = 3;
    m.customData.vector[0][2].Reset(kMinMaxCurveConstant, 9.0f);
    // The stored order keeps each stream together: mode, count, colour and then its four curves.
    // The property table goes another way and lists all curves before the colours, so an index
    // there says nothing about the position here.
    ExpectStoredFormRoundTrips(m.customData, {"enabled", "mode0", "vectorComponentCount0", "color0", "vector0_0", "vector0_1", "vector0_2",
        "vector0_3", "mode1", "vectorComponentCount1", "color1", "vector1_0", "vector1_1", "vector1_2", "vector1_3"});
    m.noise.octaves = 3;
    m.noise.remapEnabled = true;
    m.noise.frequency = 2.0f;
    ExpectStoredFormRoundTrips(m.noise, {"enabled", "strength", "strengthY", "strengthZ", "separateAxes", "frequency", "damping", "octaves",
        "octaveMultiplier", "octaveScale", "quality", "scrollSpeed", "remap", "remapY", "remapZ", "remapEnabled", "positionAmount",
        "rotationAmount", "sizeAmount"});
    m.trigger.inside = 2;
    m.trigger.radiusScale = 3.0f;
    ExpectStoredFormRoundTrips(m.trigger, {"enabled", "collisionShape0", "collisionShape1", "collisionShape2", "collisionShape3",
        "collisionShape4", "collisionShape5", "inside", "outside", "enter", "exit", "radiusScale"});
    m.shape.type = 12;
    m.shape.radius.mode = 2;
    m.shape.radius.speed.Reset(kMinMaxCurveConstant, 3.0f);
    m.shape.arc.value = 90.0f;
    m.shape.m_Scale = Vector3f(2.0f, 3.0f, 4.0f);
    // Bools in different places of the long list are set, which also tests the padding between
    // them. A missing align step would move every later field and show up in the plain reader.
    m.shape.alignToDirection = true;
    m.shape.m_SpriteRenderer = 9;
    m.shape.m_TextureBilinearFiltering = true;
    m.shape.randomPositionAmount = 0.5f;
    ExpectStoredFormRoundTrips(m.shape, {"enabled", "type", "angle", "length", "boxThickness", "radiusThickness", "donutRadius", "m_Position",
        "m_Rotation", "m_Scale", "placementMode", "m_MeshMaterialIndex", "m_MeshNormalOffset", "m_Mesh", "m_MeshRenderer",
        "m_SkinnedMeshRenderer", "m_Sprite", "m_SpriteRenderer", "m_UseMeshMaterialIndex", "m_UseMeshColors", "alignToDirection", "m_Texture",
        "m_TextureClipChannel", "m_TextureClipThreshold", "m_TextureUVChannel", "m_TextureColorAffectsParticles",
        "m_TextureAlphaAffectsParticles", "m_TextureBilinearFiltering", "randomDirectionAmount", "sphericalDirectionAmount",
        "randomPositionAmount", "radius", "arc"});
    m.collision.type = 1;
    m.collision.planes[2] = 7;
    m.collision.m_Bounce.Reset(kMinMaxCurveTwoConstants, 1.5f);
    m.collision.collidesWith = 0x00FF00F0u;
    m.collision.interiorCollisions = true;
    ExpectStoredFormRoundTrips(m.collision, {"enabled", "type", "collisionMode", "colliderForce", "multiplyColliderForceByParticleSize",
        "multiplyColliderForceByParticleSpeed", "multiplyColliderForceByCollisionAngle", "plane0", "plane1", "plane2", "plane3", "plane4",
        "plane5", "m_Dampen", "m_Bounce", "m_EnergyLossOnCollision", "minKillSpeed", "maxKillSpeed", "radiusScale", "collidesWith",
        "maxCollisionShapes", "quality", "voxelSize", "collisionMessages", "collidesWithDynamic", "interiorCollisions"});
    m.sub.subEmitters.push_back(SubEmitterData{21, 2, 5});
    // Two entries with different numbers are stored, so a list that lost an entry or changed the
    // order would give other bytes.
    m.sub.subEmitters.push_back(SubEmitterData{0, 4, 15});
    ExpectStoredFormRoundTrips(m.sub, {"enabled", "subEmitters"});
    m.lights.light = 31;
    m.lights.ratio = 0.25f;
    m.lights.color = false;
    m.lights.intensityCurve.Reset(kMinMaxCurveTwoConstants, 3.0f);
    ExpectStoredFormRoundTrips(m.lights, {"enabled", "ratio", "light", "randomDistribution", "color", "range", "intensity", "rangeCurve",
        "intensityCurve", "maxLights"});
    m.trail.mode = 1;
    m.trail.ribbonCount = 3;
    m.trail.splitSubEmitterRibbons = true;
    m.trail.widthOverTrail.Reset(kMinMaxCurveCurve, 0.5f);
    m.trail.colorOverTrail.maxColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    ExpectStoredFormRoundTrips(m.trail, {"enabled", "mode", "ratio", "lifetime", "minVertexDistance", "textureMode", "ribbonCount",
        "worldSpace", "dieWithParticles", "sizeAffectsWidth", "sizeAffectsLifetime", "inheritParticleColor", "generateLightingData",
        "splitSubEmitterRibbons", "colorOverLifetime", "widthOverTrail", "colorOverTrail"});
    m.uv.mode = 1;
    m.uv.tilesX = 4;
    m.uv.rowIndex = 9;  // stored as held: only the consistency check limits it
    m.uv.uvChannelMask = 5;
    // The default list already has one entry, so element 0 can be written without growing it. The
    // push after it makes a list of two.
    m.uv.sprites[0] = 41;
    m.uv.sprites.push_back(42);
    ExpectStoredFormRoundTrips(m.uv, {"enabled", "mode", "frameOverTime", "startFrame", "tilesX", "tilesY", "animationType", "rowIndex",
        "cycles", "uvChannelMask", "flipU", "flipV", "randomRow", "sprites"});
    m.size.separateAxes = true;
    ExpectStoredFormRoundTrips(m.size, {"enabled", "curve", "y", "z", "separateAxes"});
    ExpectStoredFormRoundTrips(m.sizeBySpeed, {"enabled", "curve", "y", "z", "range", "separateAxes"});

    // Out of range in the data: the reads keep the values within their bounds.
    m.inheritVelocity.m_Mode = 5;
    m.clampVelocity.dampen = 3.0f;
    // Set on the field directly, which skips every limit. The data then holds -3 and the reader
    // alone has to bring it to 0.
    m.clampVelocity.x.scalar = -3.0f;
    InheritVelocityModule inherit(kMemParticles);
    BinaryReadBytes(inherit, WriteBinary(m.inheritVelocity));
    EXPECT_EQ(inherit.m_Mode, 1);
    ClampVelocityModule clamp(kMemParticles);
    // Reads from a temporary list of bytes. The source module keeps its out-of-range 3, and only
    // the module that was read holds 1.
    BinaryReadBytes(clamp, WriteBinary(m.clampVelocity));
    EXPECT_EQ(clamp.dampen, 1.0f);
    EXPECT_EQ(clamp.x.scalar, 0.0f);
    m.noise.octaves = 0;
    m.noise.frequency = 0.0f;
    NoiseModule noise(kMemParticles);
    BinaryReadBytes(noise, WriteBinary(m.noise));
    EXPECT_EQ(noise.octaves, 1);
    // A frequency of 0 is raised to 0.0001, the same lower limit that the binding applies. An
    // octave count of 0 becomes 1.
    EXPECT_EQ(noise.frequency, 0.0001f);
}

namespace
{
// A shape module's node as versions 2 to 4 stored it: the types and ranges read before the
// conversions, the mesh scale, the box sides, plain float ranges and the direction switch.
struct StoredShapeModule
{
    // The present version of the module stores the scale as a vector and the ranges as structures.
    // This struct leaves all of that out, so every other field of the module keeps the value it
    // had before the read.
    int version = 4;
    int32_t type = 4;
    float radiusThickness = 1.0f;
    // The single scale and the three box sides are always written, whatever the type. Which of
    // them is used has to be decided by the reader from the stored type.
    float meshScale = 1.0f;
    float box[3] = {1.0f, 1.0f, 1.0f};
    float radius = 1.0f;
    float arc = 360.0f;
    bool randomDirection = false;
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(version);
        t.Transfer(type, "type");
        t.Transfer(radiusThickness, "radiusThickness");
        t.Transfer(meshScale, "m_MeshScale");
        t.Transfer(box[0], "boxX");
        t.Transfer(box[1], "boxY");
        t.Transfer(box[2], "boxZ");
        t.Transfer(radius, "radius");
        t.Transfer(arc, "arc");
        t.Transfer(randomDirection, "randomDirection");
        // The bool is the last field, so the padding closes the node at a multiple of four.
        t.Align();
    }
};
}

TEST(ParticleModules, TheShapeModuleConvertsOlderVersions)
{
    const struct
    {
        int version;
        int32_t type;
        int32_t expectedType;
        // The struct stores 0.5 in every case. An expected 0 therefore shows that the conversion
        // replaced the thickness, and an expected 0.5 that it left it alone.
        float expectedThickness;
        Vector3f expectedScale;
    } cases[] = {
        {4, 7, 4, 0.0f, Vector3f(1.0f, 1.0f, 1.0f)},     // a cone shell becomes a cone with no thickness
        {4, 11, 10, 0.0f, Vector3f(1.0f, 1.0f, 1.0f)},   // a circle edge becomes a circle
        {4, 9, 8, 0.0f, Vector3f(1.0f, 1.0f, 1.0f)},     // a cone volume shell a cone volume
        {4, 6, 6, 0.5f, Vector3f(2.0f, 2.0f, 2.0f)},     // a mesh takes its one scale
        {4, 15, 15, 0.5f, Vector3f(3.0f, 0.0f, 5.0f)},   // a box shell its sides, kept at or above 0
        {5, 7, 7, 0.5f, Vector3f(1.0f, 1.0f, 1.0f)},     // version 5 stores the new form as it is
    };
    // Mesh scale and box sides are the same in all rows, yet only types 6 and 15 may use them. The
    // box gives 3, 0, 5 from the stored 3, -1, 5, and the others keep their scale of 1. In the
    // last row type 7 stays 7, so the conversion stops at version 4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.version << " " << c.type);
        StoredShapeModule stored;
        stored.version = c.version;
        stored.type = c.type;
        stored.radiusThickness = 0.5f;
        stored.meshScale = 2.0f;
        stored.box[0] = 3.0f;
        stored.box[1] = -1.0f;
        stored.box[2] = 5.0f;
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        TypeTree tree;
        GenerateTestTypeTree(stored, tree);
        ShapeModule module(kMemParticles);
        SafeReadBytes(module, bytes, tree);
        EXPECT_EQ(module.type, c.expectedType);
        EXPECT_EQ(module.radiusThickness, c.expectedThickness);
        EXPECT_EQ(module.m_Scale.x, c.expectedScale.x);
        EXPECT_EQ(module.m_Scale.y, c.expectedScale.y);
        EXPECT_EQ(module.m_Scale.z, c.expectedScale.z);
    }

    // Up to version 3 the ranges were plain floats (kept in range, the modes and loop speeds
    // reset); up to version 2 a switch gave the whole random direction.
    for (const int version : {3, 2})
    {
        SCOPED_TRACE(version);
        StoredShapeModule stored;
        stored.version = version;
        // Both plain floats are out of range, and the old form goes through the same limits as the
        // new one: 0 becomes 0.0001 and 400 becomes 360.
        stored.radius = 0.0f;
        stored.arc = 400.0f;
        stored.randomDirection = true;
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        TypeTree tree;
        GenerateTestTypeTree(stored, tree);
        ShapeModule module(kMemParticles);
        // Mode and speed are moved away from their defaults first. The old data has no value for
        // them, so the conversion must reset them instead of leaving what the module held.
        module.radius.mode = 2;
        module.radius.speed.Reset(kMinMaxCurveConstant, 4.0f);
        module.randomDirectionAmount = 0.25f;
        SafeReadBytes(module, bytes, tree);
        EXPECT_EQ(module.radius.value, 0.0001f);
        EXPECT_EQ(module.arc.value, 360.0f);
        EXPECT_EQ(module.radius.mode, 0);
        EXPECT_TRUE(IsConstant(module.radius.speed, 1.0f));
        // The stored switch is on in both passes but counts only in version 2, where it becomes 1.
        // In version 3 the amount stays at the 0.25 set before the read, as the data brings no
        // amount of its own.
        EXPECT_EQ(module.randomDirectionAmount, version == 2 ? 1.0f : 0.25f);
    }
}

namespace
{
// A collision module's node as versions 1 and 2 stored it, unclamped.
struct StoredCollisionModule
{
    int version = 2;
    int32_t type = 0;
    int32_t collisionMode = 0;
    float radiusScale = 1.0f;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    float bounce = 1.0f;
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(version);
        t.Transfer(type, "type");
        t.Transfer(collisionMode, "collisionMode");
        t.Transfer(radiusScale, "radiusScale");
        t.Transfer(quality, "quality");
        t.Transfer(voxelSize, "voxelSize");
        // The old coefficient has a name and a type of its own. It is written for version 1 alone,
        // so later versions leave the bounce curve of the module untouched.
        if (version <= 1)
            t.Transfer(bounce, "bounce");
    }
};
}

TEST(ParticleModules, TheCollisionModuleKeepsStoredValuesInRangeAndConvertsOlderVersions)
{
    const struct
    {
        int version;
        int32_t type, mode, quality;
        float radiusScale, voxelSize;
        // Type and quality are limited at both ends: a type of 3 ends at 1, a quality of 7 at 2
        // and a quality of -1 at 0.
        int32_t expectedType, expectedQuality;
        float expectedRadiusScale, expectedVoxelSize;
    } cases[] = {
        {3, 3, 0, 7, 0.0f, 0.0f, 1, 2, 0.0001f, 0.0001f},   // out of range either way
        {3, 0, 0, -1, 2.0f, 0.5f, 0, 0, 2.0f, 0.5f},
        {2, 1, 0, 0, 2.0f, 0.5f, 1, 0, 0.01f, 0.5f},        // world collisions in 3D take 0.01
        {2, 1, 1, 0, 2.0f, 0.5f, 1, 0, 2.0f, 0.5f},         // in 2D the stored scale stays
        {2, 0, 0, 0, 2.0f, 0.5f, 0, 0, 2.0f, 0.5f},         // so with planes
    };
    // The radius scale is replaced only when three things meet: a version below 3, type 1 and mode
    // 0. Each of the rows after the third changes one of the last two and expects the stored 2
    // back. The second row shows that version 3 keeps it as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.version << " " << c.type << " " << c.mode);
        StoredCollisionModule stored;
        stored.version = c.version;
        stored.type = c.type;
        stored.collisionMode = c.mode;
        stored.quality = c.quality;
        stored.radiusScale = c.radiusScale;
        stored.voxelSize = c.voxelSize;
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        TypeTree tree;
        GenerateTestTypeTree(stored, tree);
        CollisionModule module(kMemParticles);
        SafeReadBytes(module, bytes, tree);
        EXPECT_EQ(module.type, c.expectedType);
        EXPECT_EQ(module.quality, c.expectedQuality);
        EXPECT_EQ(module.radiusScale, c.expectedRadiusScale);
        EXPECT_EQ(module.voxelSize, c.expectedVoxelSize);
    }

    // Version 1 kept the coefficients as floats: the scalar takes it, the curve keeps its state.
    StoredCollisionModule stored;
    stored.version = 1;
    stored.bounce = 0.5f;
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    CollisionModule module(kMemParticles);
    SafeReadBytes(module, bytes, tree);
    EXPECT_EQ(module.m_Bounce.minMaxState, kMinMaxCurveConstant);
    // The fields are compared one by one and not with IsConstant, which would also demand that the
    // minimum equals 0.5.
    EXPECT_EQ(module.m_Bounce.scalar, 0.5f);
    EXPECT_TRUE(IsConstant(module.m_Dampen, 0.0f)) << "a coefficient not stored keeps its value";
}

namespace
{
// A sub-emitter module's node as version 1 stored it: six single references, of which the test
// stores those it names. Entries of version 1 come with it.
struct StoredSubModule
{
    // Name and id pairs instead of six fixed fields, so a test can leave some references out of
    // the node entirely. The order of the list is the order in the bytes.
    std::vector<std::pair<const char*, int32_t>> references;
    bool withEntry = false;
    struct Entry
    {
        // The defaults are the values that the last part of the test relies on. Type 2 must
        // survive the read, and 15 has its four lowest bits set, of which one has to go.
        int32_t type = 2;
        int32_t properties = 15;
        static const char* GetTypeString() { return "SubEmitterData"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& t)
        {
            // The entry has a version of its own, independent of the module's version around it.
            t.SetVersion(1);
            t.Transfer(type, "type");
            t.Transfer(properties, "properties");
        }
    };
    std::vector<Entry> entries;
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(1);
        if (withEntry)
            t.Transfer(entries, "subEmitters");
        for (auto& [name, id] : references)
        {
            // The reference is made for this one call and not copied back into the list, so the
            // struct can be written but does not take values from a read.
            PPtr<ParticleSystem> reference(id);
            t.Transfer(reference, name);
        }
    }
};

// The module gets one odd entry of type 3 before the read. It may not turn up in any result, so
// the conversion has to replace the list and not add to it.
SubModule ReadStoredSub(StoredSubModule& stored)
{
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    SubModule module(kMemParticles);
    module.subEmitters.push_back(SubEmitterData{0, 3, 1});
    SafeReadBytes(module, bytes, tree);
    return module;
}
}

TEST(ParticleModules, TheSubEmitterModuleTurnsTheSixOldReferencesIntoEntries)
{
    // Set references become entries in the fixed order of their kinds; none set gives one empty entry.
    StoredSubModule some;
    // Four of the six names are stored, and one of those holds the id 0. Both the missing and the
    // empty references must be skipped, which leaves three entries.
    some.references = {{"subEmitterBirth", 11}, {"subEmitterCollision1", 12}, {"subEmitterDeath", 0}, {"subEmitterDeath1", 14}};
    SubModule module = ReadStoredSub(some);
    ASSERT_EQ(module.subEmitters.size(), 3u);
    // Each pair is an id and a type: birth gives 0, collision 1 and death 2. The second death
    // reference has the same type as the first, so the type follows the kind of event and not the
    // position among the six.
    const int32_t expected[3][2] = {{11, 0}, {12, 1}, {14, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(module.subEmitters[i].emitterInstanceID, expected[i][0]) << i;
        EXPECT_EQ(module.subEmitters[i].type, expected[i][1]) << i;
        EXPECT_EQ(module.subEmitters[i].properties, 0) << i;
    }
    StoredSubModule none;
    none.references = {{"subEmitterBirth", 0}, {"subEmitterDeath1", 0}};
    module = ReadStoredSub(none);
    // The list may not end up empty. Without any set reference there is still one entry, with the
    // id 0 and type 0.
    ASSERT_EQ(module.subEmitters.size(), 1u);
    EXPECT_EQ(module.subEmitters[0].emitterInstanceID, 0);
    EXPECT_EQ(module.subEmitters[0].type, 0);

    // Entries stored by version 1 of an entry lose the lifetime bit; a version-1 module drops them.
    StoredSubModule entries;
    entries.withEntry = true;
    entries.entries.resize(1);
    // Read by itself at first, because the module conversion below would drop the entry before its
    // own conversion could be seen.
    SubEmitterData entry{0, 0, 0};
    {
        const std::vector<uint8_t> bytes = WriteBinary(entries.entries[0]);
        TypeTree tree;
        GenerateTestTypeTree(entries.entries[0], tree);
        SafeReadBytes(entry, bytes, tree);
    }
    EXPECT_EQ(entry.type, 2);
    // The stored 15 loses the bit worth 8 and leaves 7. The other three bits stay as they were.
    EXPECT_EQ(entry.properties, 7);
    module = ReadStoredSub(entries);
    ASSERT_EQ(module.subEmitters.size(), 1u);
    // Type 0 and not the stored 2: the entry in the data was dropped, and as no reference was set,
    // the one empty entry took its place.
    EXPECT_EQ(module.subEmitters[0].type, 0);
}
