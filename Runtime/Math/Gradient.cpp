#include "Runtime/Math/Gradient.h"

namespace
{
// The single-precision reciprocal of 65535 the breakpoints are built with.
float InverseWordScale()
{
    return BitsAsFloat(0x37800080u);
}

// Exchange sort stepping back after every swap; equal keys keep their order.
template<class Greater, class Swap>
void StepBackSort(int n, Greater greater, Swap swap)
{
    int j = 0;
    while (j < n - 1)
    {
        if (greater(j))
        {
            swap(j);
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
}
}

namespace
{
// One key list of a gradient: its count (at most eight) and its 16-bit times.
struct KeyList
{
    int count;
    const uint16_t* times;
};

KeyList ColorKeysOf(const Gradient& g)
{
    return {g.m_NumColorKeys < Gradient::kMaxKeys ? int(g.m_NumColorKeys) : Gradient::kMaxKeys, g.ctime};
}

KeyList AlphaKeysOf(const Gradient& g)
{
    return {g.m_NumAlphaKeys < Gradient::kMaxKeys ? int(g.m_NumAlphaKeys) : Gradient::kMaxKeys, g.atime};
}

// The walk over one key list for four scaled times: each element ends in the first segment k
// (from the smallest one some element needs) whose end key time is at or after its time, and
// write(lane, k) sets its value there. Blend walks segments from index 1, fixed walks keys from 0.
template<class Write>
void WalkKeys(const KeyList& list, const float scaled[4], int firstIndex, Write write)
{
    bool finished[4] = {false, false, false, false};
    int k = firstIndex;
    while (k < list.count)
    {
        const float keyTime = static_cast<float>(list.times[k]);
        if (scaled[0] <= keyTime || scaled[1] <= keyTime || scaled[2] <= keyTime || scaled[3] <= keyTime)
            break;
        ++k;
    }
    for (; k < list.count; ++k)
    {
        const float keyTime = static_cast<float>(list.times[k]);
        bool all = true;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (finished[lane])
                continue;
            write(lane, k);
            if (keyTime >= scaled[lane])
                finished[lane] = true;
            all = all && finished[lane];
        }
        if (all)
            break;
    }
}

// Times scaled to key units and clamped into the list's first and last key time.
void ScaleAndClamp(const KeyList& list, const float times[4], float scaled[4])
{
    const float first = static_cast<float>(list.times[0]);
    const float last = static_cast<float>(list.times[list.count - 1]);
    for (int lane = 0; lane < 4; ++lane)
        scaled[lane] = Clamp(times[lane] * 65535.0f, first, last);
}

// With at least two keys: the walk from firstIndex over the times scaled and clamped to the
// keys, write(lane, k, scaled time) for each element's key k.
template<class Write>
void WalkTimes(const KeyList& list, const float times[4], int firstIndex, Write write)
{
    if (list.count < 2)
        return;
    float scaled[4];
    ScaleAndClamp(list, times, scaled);
    WalkKeys(list, scaled, firstIndex, [&](int lane, int k) { write(lane, k, scaled[lane]); });
}

// write(lane, k, f) for each element's segment k (keys k − 1 to k) and its fraction f.
template<class Write>
void BlendKeys(const KeyList& list, const float times[4], Write write)
{
    WalkTimes(list, times, 1, [&](int lane, int k, float t) {
        const float start = static_cast<float>(list.times[k - 1]);
        const float span = FloatMax(static_cast<float>(list.times[k]) - start, 0.000001f);
        write(lane, k, FloatMin((t - start) / span, 1.0f));
    });
}

// write(lane, k) for the first key k at or after each element's time.
template<class Write>
void StepKeys(const KeyList& list, const float times[4], Write write)
{
    WalkTimes(list, times, 0, [&](int lane, int k, float) { write(lane, k); });
}

void FillOnes(ColorRGBAf4& c)
{
    for (int lane = 0; lane < 4; ++lane)
        c.r[lane] = c.g[lane] = c.b[lane] = c.a[lane] = 1.0f;
}
}

uint16_t NormalizedToWord(float time)
{
    // The negated comparison sends NaN to 0.
    const float clamped = !(time > 0.0f) ? 0.0f : (time > 1.0f ? 1.0f : time);
    return static_cast<uint16_t>(clamped * 65535.0f + 0.5f);
}

Gradient::Gradient() : keys(), ctime(), atime(), m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(kModeBlend)
{
    keys[0] = keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ctime[1] = atime[1] = 65535;
}

void Gradient::SetColorKeys(const GradientColorKey* colorKeys, int count)
{
    const int n = count < kMaxKeys ? (count > 0 ? count : 0) : kMaxKeys;
    for (int i = 0; i < n; ++i)
    {
        keys[i].r = colorKeys[i].color.r;
        keys[i].g = colorKeys[i].color.g;
        keys[i].b = colorKeys[i].color.b;
        ctime[i] = NormalizedToWord(colorKeys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    if (n >= 2)
    {
        StepBackSort(n, [this](int j) { return ctime[j] > ctime[j + 1]; },
            [this](int j) {
                const ColorRGBAf c = keys[j];
                const uint16_t t = ctime[j];
                keys[j].r = keys[j + 1].r;
                keys[j].g = keys[j + 1].g;
                keys[j].b = keys[j + 1].b;
                ctime[j] = ctime[j + 1];
                keys[j + 1].r = c.r;
                keys[j + 1].g = c.g;
                keys[j + 1].b = c.b;
                ctime[j + 1] = t;
            });
    }
    else
        EnsureTwoColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* alphaKeys, int count)
{
    const int n = count < kMaxKeys ? (count > 0 ? count : 0) : kMaxKeys;
    for (int i = 0; i < n; ++i)
    {
        keys[i].a = alphaKeys[i].alpha;
        atime[i] = NormalizedToWord(alphaKeys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    if (n >= 2)
    {
        StepBackSort(n, [this](int j) { return atime[j] > atime[j + 1]; },
            [this](int j) {
                const float a = keys[j].a;
                const uint16_t t = atime[j];
                keys[j].a = keys[j + 1].a;
                atime[j] = atime[j + 1];
                keys[j + 1].a = a;
                atime[j + 1] = t;
            });
    }
    else
        EnsureTwoAlphaKeys();
}

void Gradient::EnsureTwoColorKeys()
{
    if (m_NumColorKeys > 1)
        return;
    m_NumColorKeys = 2;
    keys[1].r = keys[0].r;
    keys[1].g = keys[0].g;
    keys[1].b = keys[0].b;
    ctime[0] = 0;
    ctime[1] = 65535;
}

void Gradient::EnsureTwoAlphaKeys()
{
    if (m_NumAlphaKeys > 1)
        return;
    m_NumAlphaKeys = 2;
    keys[1].a = keys[0].a;
    atime[0] = 0;
    atime[1] = 65535;
}

void Gradient::BuildOptimized(OptimizedGradient& out) const
{
    float times[2 * kMaxKeys];
    int total = 0;
    for (int i = 0; i < m_NumColorKeys && i < kMaxKeys; ++i)
        times[total++] = static_cast<float>(ctime[i]) * InverseWordScale();
    for (int i = 0; i < m_NumAlphaKeys && i < kMaxKeys; ++i)
        times[total++] = static_cast<float>(atime[i]) / 65535.0f;

    for (int i = 0; i < total; ++i)
    {
        for (int j = i + 1; j < total;)
        {
            if (times[j] == times[i])
                times[j] = times[--total];
            else
                ++j;
        }
    }

    // Fixed gradients change colour at their keys: place each breakpoint just before its key.
    if (m_Mode == kModeFixed)
        for (int i = 0; i < total; ++i)
            times[i] -= InverseWordScale();

    StepBackSort(total, [&times](int j) { return times[j] > times[j + 1]; },
        [&times](int j) {
            const float t = times[j];
            times[j] = times[j + 1];
            times[j + 1] = t;
        });

    if (total <= 15)
        times[total++] = 1.0f;
    else
        times[15] = 1.0f;
    for (int i = 0; i < total; ++i)
        out.times[i] = times[i];
    const int padded = (total + 3) & ~3;
    for (int i = total; i < padded; ++i)
        out.times[i] = 1.0f;

    for (int group = 0; group < padded; group += 4)
        Evaluate4ToColorRGBA(out.times + group, out.colors + group);
    out.timeCount = total;
    for (int i = 1; i < total; ++i)
        out.invSpans[i] = 1.0f / (out.times[i] - out.times[i - 1]);
}

ColorRGBAf4 Gradient::EvaluateBlend4(const float times[4]) const
{
    ColorRGBAf4 c;
    FillOnes(c);
    BlendKeys(ColorKeysOf(*this), times, [&](int lane, int k, float f) {
        c.r[lane] = Lerp(keys[k - 1].r, keys[k].r, f);
        c.g[lane] = Lerp(keys[k - 1].g, keys[k].g, f);
        c.b[lane] = Lerp(keys[k - 1].b, keys[k].b, f);
    });
    BlendKeys(AlphaKeysOf(*this), times, [&](int lane, int k, float f) { c.a[lane] = Lerp(keys[k - 1].a, keys[k].a, f); });
    return c;
}

ColorRGBAf4 Gradient::EvaluateFixed4(const float times[4]) const
{
    ColorRGBAf4 c;
    FillOnes(c);
    StepKeys(ColorKeysOf(*this), times, [&](int lane, int k) {
        c.r[lane] = keys[k].r;
        c.g[lane] = keys[k].g;
        c.b[lane] = keys[k].b;
    });
    StepKeys(AlphaKeysOf(*this), times, [&](int lane, int k) { c.a[lane] = keys[k].a; });
    return c;
}

void Gradient::Pack4(const ColorRGBAf4& colors, ColorRGBA32 out[4])
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = ConvertToColorRGBA(ColorRGBAf(colors.r[lane], colors.g[lane], colors.b[lane], colors.a[lane]));
}

void Gradient::Evaluate4ToColorRGBA(const float times[4], ColorRGBA32 out[4]) const
{
    Pack4(m_Mode != kModeBlend ? EvaluateFixed4(times) : EvaluateBlend4(times), out);
}
