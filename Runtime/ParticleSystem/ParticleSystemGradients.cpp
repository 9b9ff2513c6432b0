#include "Runtime/Math/Gradient.h"

namespace
{
// One key list: its count, its 16-bit times and the channel of keys[i] it reads.
struct KeyList
{
    int count;
    const uint16_t* times;
};

// The list's value at a time already scaled to 0-65535; 1 with fewer than two keys.
template<class ValueAt>
float EvaluateKeyList(const KeyList& list, float scaledTime, bool blend, ValueAt valueAt)
{
    if (list.count < 2)
        return 1.0f;
    const int last = list.count - 1;
    if (!blend)
    {
        for (int i = 0; i <= last; ++i)
            if (static_cast<float>(list.times[i]) >= scaledTime)
                return valueAt(i);
        return valueAt(last);
    }
    const float t = Clamp(scaledTime, static_cast<float>(list.times[0]), static_cast<float>(list.times[last]));
    int i = 0;
    while (i < last - 1 && static_cast<float>(list.times[i + 1]) < t)
        ++i;
    const float start = static_cast<float>(list.times[i]);
    const float span = FloatMax(static_cast<float>(list.times[i + 1]) - start, 0.000001f);
    return Lerp(valueAt(i), valueAt(i + 1), (t - start) / span);
}
}

void Gradient::Evaluate4ToColorRGBA(const float times[4], ColorRGBA32 out[4]) const
{
    const bool blend = m_Mode == kModeBlend;
    const KeyList colorKeys = {m_NumColorKeys < kMaxKeys ? m_NumColorKeys : kMaxKeys, ctime};
    const KeyList alphaKeys = {m_NumAlphaKeys < kMaxKeys ? m_NumAlphaKeys : kMaxKeys, atime};
    for (int lane = 0; lane < 4; ++lane)
    {
        const float scaled = times[lane] * 65535.0f;
        ColorRGBAf c;
        for (int channel = 0; channel < 3; ++channel)
            c[channel] = EvaluateKeyList(colorKeys, scaled, blend, [this, channel](int i) { return keys[i][channel]; });
        c.a = EvaluateKeyList(alphaKeys, scaled, blend, [this](int i) { return keys[i].a; });
        out[lane] = ConvertToColorRGBA(c);
    }
}
