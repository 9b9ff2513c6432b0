/*
 * Normalizes a vector by dividing by its dominant component before squaring, so the sum under the
 * root stays between 1 and 3 for finite input of any scale.
 */
#include "Runtime/Math/Vector3.h"

Vector3f NormalizeRobust(const Vector3f& input, float epsilon, float& scaledInverse, float& largest)
{
    Vector3f v = input;
    for (int i = 0; i < 3; ++i)
        if (Abs(v[i]) <= epsilon)
            v[i] = 0.0f;

    int dominant;
    if (Abs(v.y) > Abs(v.x))
        dominant = Abs(v.z) > Abs(v.y) ? 2 : 1;
    else
        dominant = Abs(v.z) > Abs(v.x) ? 2 : 0;

    // Ties fall to index 0, so an all-zero vector arrives here with dominant 0, and the division
    // by d below is never reached with it.
    if (dominant == 0 && Abs(v.x) <= 0.0f)
    {
        scaledInverse = 0.0f;
        largest = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    const int first = (dominant + 1) % 3;
    const int second = (dominant + 2) % 3;
    const float d = Abs(v[dominant]);
    const float a = v[first] / d;
    const float b = v[second] / d;
    // (3, 0, 4) has d = 4, a = 0.75, b = 0, so g = 1 / sqrt(1.5625) = 0.8 and the result is (0.6,
    // 0, 0.8).
    const float g = static_cast<float>(1.0 / std::sqrt(static_cast<double>(a * a + b * b + 1.0f)));
    scaledInverse = g;
    largest = d;

    Vector3f result;
    result[first] = a * g;
    result[second] = b * g;
    result[dominant] = v[dominant] < 0.0f ? -g : g;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v, float epsilon, float& inverseLength)
{
    float scaledInverse, largest;
    const Vector3f result = NormalizeRobust(v, epsilon, scaledInverse, largest);
    inverseLength = scaledInverse / largest;
    return result;
}
