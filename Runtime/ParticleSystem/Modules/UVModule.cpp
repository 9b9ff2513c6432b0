/*
 * Computes each particle's position in a texture sheet and prepares the data for drawing sprites
 * as frames. Evaluate adds the start frame to the cycled frame curve, wraps the sum into [0, 1)
 * and, for single-row animation, squeezes it into one row of the sheet. UpdateSpriteRenderData
 * works apart from that: it resolves the sprite IDs into runtimeSprites and puts the first
 * resolved sprite's texture on the renderer. The flag rendererTextureSet carries over between its
 * calls, so that the override is taken off once sprites are no longer in use.
 */
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

UVModule::UVModule(MemLabelId label)
    : frameOverTime(label), startFrame(label), sprites(label), runtimeSprites(label), rendererTextureSet(false)
{
    Reset();
}

void UVModule::Reset()
{
    enabled = false;
    mode = 0;
    // Just under 1, because a sheet position of exactly 1 wraps round to 0, the first frame.
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveConstant, 0.0f);
    tilesX = 1;
    tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    flipU = 0.0f;
    flipV = 0.0f;
    randomRow = true;
    // Exactly one entry: the first one is kept, null when there was none.
    const int32_t first = sprites.empty() ? 0 : sprites[0];
    sprites.resize_initialized(1, 0);
    sprites[0] = first;
}

void UVModule::CheckConsistency()
{
    // Needs tilesY of at least 1; with 4 rows an index of 7 becomes 3.
    rowIndex = rowIndex < 0 ? 0 : std::min(rowIndex, tilesY - 1);
}

namespace
{
// One salt per use keeps a particle's frame, start and row draws separate although they share its
// seed.
constexpr uint32_t kFrameOverTimeSalt = 0x13740583u;
constexpr uint32_t kStartFrameSalt = 0x56B3DBB0u;
constexpr uint32_t kRandomRowSalt = 0xAF502044u;

// x − floor(x) in floating point, so that every float gives a position in [0, 1): NaN and the
// infinities read 0, and a fraction that rounds up to 1 wraps to 0.
inline float WrapSheetPosition(float x)
{
    // 2.25 gives 0.25 and -0.25 gives 0.75. A tiny negative x is the case that rounds up to 1.
    const float p = x - std::floor(x);
    return p >= 0.0f && p < 1.0f ? p : 0.0f;
}
}

// Writes whole groups of four, so positions needs room for the particle count rounded up to a
// multiple of 4. The curve forms are chosen once, and each block then fills just the inputs that
// its forms read.
template<class Ops>
void UVModule::EvaluateLanes(const ParticleSystemParticles& p, float* positions) const
{
    const size_t count = p.array_size();
    if (count == 0)
        return;
    const ModuleCurveForm frameForm = ChooseCurveForm(frameOverTime);
    const ModuleCurveForm startForm = ChooseCurveForm(startFrame);
    const bool singleRow = mode == 0 && animationType == 1;
    // A row of tilesX frames covers one tilesY-th of the sheet; formed in floats, so no tile count
    // overflows.
    const float rows = float(tilesY);
    // With 4 by 2 tiles this is 4 * (1 / 8) = 0.5, half the sheet.
    const float rowHeight = float(tilesX) * (1.0f / (float(tilesX) * rows));
    const int32_t lastRow = tilesY - 1;
    // Clamped again here, so a rowIndex left over from a larger tilesY still picks an existing
    // row.
    const float fixedRow = float(rowIndex < 0 ? 0 : std::min(rowIndex, lastRow));
    const bool randomRows = singleRow && randomRow;
    ModuleCurveCaches frameCaches, startCaches;
    alignas(16) float times[kModuleBlockSize];
    alignas(16) const float zeroTimes[kModuleBlockSize] = {};
    alignas(16) float frameRandoms[kModuleBlockSize];
    alignas(16) float startRandoms[kModuleBlockSize];
    alignas(16) float frames[kModuleBlockSize];
    alignas(16) float starts[kModuleBlockSize];
    // 5 particles give 8 lanes.
    const size_t padded = (count + 3) & ~size_t(3);
    for (size_t block = 0; block < padded; block += kModuleBlockSize)
    {
        // n counts real particles and lanes includes the padding. The inner min keeps the unsigned
        // subtraction from wrapping to a huge number.
        const size_t n = std::min(kModuleBlockSize, count - std::min(count, block));
        const size_t lanes = std::min(kModuleBlockSize, padded - block);
        const uint32_t* seeds = p.randomSeed.data() + block;
        if (CurveFormUsesTime(frameForm))
            FillNormalisedAges<Ops>(p.agePercent.data() + block, n, times);
        if (CurveFormUsesRandom(frameForm))
            FillRandomFactors(seeds, n, kFrameOverTimeSalt, frameRandoms);
        if (CurveFormUsesRandom(startForm))
            FillRandomFactors(seeds, n, kStartFrameSalt, startRandoms);
        EvaluateCurveBlock<Ops>(frameOverTime, frameForm, times, frameRandoms, n, frames, frameCaches);
        // The start frame is read at time 0 for every particle.
        EvaluateCurveBlock<Ops>(startFrame, startForm, zeroTimes, startRandoms, n, starts, startCaches);
        for (size_t j = 0; j < lanes; ++j)
        {
            // Start 0.25, 2 cycles and a curve value of 0.5 add up to 1.25, which wraps to 0.25.
            const float position = WrapSheetPosition(starts[j] + cycles * frames[j]);
            if (!singleRow)
            {
                positions[block + j] = position;
                continue;
            }
            float row = fixedRow;
            if (randomRows)
            {
                // The seed fixes the row, so a particle keeps it from call to call. Padded lanes
                // must not read a seed past the last particle.
                const float r = block + j < count ? Random01FromSeed(seeds[j], kRandomRowSalt) : 0.0f;
                // With 4 rows a factor of 0.6 gives row 2; a factor of exactly 1 would give row 4,
                // which the min brings back to 3.
                row = std::min(std::floor(rows * r), float(lastRow));
            }
            const float start = row * rowHeight;
            // Interpolates from the row's start to its end: row 2 of 4 starts at 0.5, and position
            // 0.5 within it gives 0.625.
            positions[block + j] = start + position * ((start + rowHeight) - start);
        }
    }
}

void UVModule::Evaluate(const ParticleSystemParticles& particles, float* positions) const
{
    EvaluateLanes<Float4Ops>(particles, positions);
}

// The template's body is visible in this source alone, so callers elsewhere link against these
// explicit instantiations.
template void UVModule::EvaluateLanes<ScalarFloat4Ops>(const ParticleSystemParticles&, float*) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void UVModule::EvaluateLanes<Float4Ops>(const ParticleSystemParticles&, float*) const;
#endif

void UVModule::UpdateSpriteRenderData(Renderer& renderer)
{
    static const FastPropertyName mainTexture = [] {
        FastPropertyName name;
        FastPropertyName::InitByName(name, "_MainTex");
        return name;
    }();
    const Sprite* source = nullptr;
    if (enabled && mode == 1)
    {
        // Sized for the case that every sprite is usable and cut down to the records written after
        // the loop.
        runtimeSprites.resize_uninitialized(sprites.size());
        const Texture2D* firstTexture = nullptr;
        float referenceWidth = 0.0f;
        bool singleTexture = true;
        size_t records = 0;
        for (const int32_t id : sprites)
        {
            const Sprite* sprite = dynamic_pptr_cast<Sprite>(Object::IDToPointer(id));
            if (sprite == nullptr)
                continue;
            // Taken before the texture checks, so the sprite that supplies the renderer's texture
            // need not be the one behind the first record.
            if (source == nullptr)
                source = sprite;
            const SpriteRenderData& data = sprite->RenderDataBlock();
            const Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(data.texture.GetInstanceID()));
            const Rectf& rect = data.textureRect;
            const float width = texture != nullptr ? float(texture->GetDataWidth()) : 0.0f;
            const float height = texture != nullptr ? float(texture->GetDataHeight()) : 0.0f;
            // A texture without data or a first frame of no width would divide by zero: such a
            // sprite counts as one without a texture.
            if (texture == nullptr || !(width > 0.0f) || !(height > 0.0f) || (firstTexture == nullptr && !(rect.width > 0.0f)))
            {
                // One sprite without a usable texture is enough to make all records equal below;
                // an ID that resolves to no sprite is merely skipped.
                singleTexture = false;
                continue;
            }
            if (firstTexture == nullptr)
            {
                firstTexture = texture;
                referenceWidth = rect.width;
            }
            else if (texture != firstTexture)
                singleTexture = false;
            const Vector2f pivot = sprite->GetPivot();
            UVModuleSpriteRecord& record = runtimeSprites[records++];
            // Texels become sheet fractions: x 64 and width 64 in a texture 256 wide give 0.25 to
            // 0.5.
            record.uMin = rect.x / width;
            record.vMin = rect.y / height;
            record.uMax = (rect.x + rect.width) / width;
            record.vMax = (rect.y + rect.height) / height;
            // The pivot as an offset from the centre: a centred pivot of 0.5 gives 0.
            record.pivotX = 0.5f - pivot.x;
            record.pivotY = 0.5f - pivot.y;
            // Both axes are scaled by the first record's width, which keeps proportions and
            // relative sizes. After a first frame of 64 by 32 (scales 1 and 0.5), one of 128 by 64
            // gets 2 and 1.
            record.sizeScaleX = rect.width / referenceWidth;
            record.sizeScaleY = rect.height / referenceWidth;
        }
        if (records > 0)
        {
            runtimeSprites.resize_uninitialized(records);
            // The renderer is given a single texture, so rectangles from different textures cannot
            // be mixed; each frame then shows the first record.
            if (!singleTexture)
                std::fill(runtimeSprites.begin() + 1, runtimeSprites.end(), runtimeSprites[0]);
        }
        else
        {
            runtimeSprites.resize_uninitialized(1);
            // Keeps the list from being empty: one record with an empty rectangle and neutral
            // scale.
            runtimeSprites[0] = UVModuleSpriteRecord{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
        }
    }
    if (source != nullptr)
    {
        const Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(source->RenderDataBlock().texture.GetInstanceID()));
        ShaderPropertySheet& sheet = renderer.GetOrCreateCustomProperties();
        // A first sprite without a texture sets ID 0, which replaces whatever an earlier call had
        // put there.
        sheet.SetTextureWithID(mainTexture, texture != nullptr ? uint32_t(texture->GetTextureID()) : 0u, 2, 0u);
        sheet.ComputeHash();
        rendererTextureSet = true;
        return;
    }
    // Reached when sprite mode is off or no sprite resolves. The flag limits the release to
    // properties set by an earlier call here, and clearing it makes the release happen once.
    if (rendererTextureSet)
    {
        renderer.ReleaseCustomProperties();
        rendererTextureSet = false;
    }
}
