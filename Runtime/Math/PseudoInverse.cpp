#include "Runtime/Math/PseudoInverse.h"
#include "Runtime/Math/ApproximateMath.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const float kGamma = 5.8284273f; // 3 + 2√2
const float kCosPiOver8 = 0.9238795f;
const float kSinPiOver8 = 0.38268343f;
const float kSqrtHalf = 0.70710677f;
const float kQREpsilon = 1e-15f;

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r = a;
    r *= b;
    return r;
}

Matrix3x3f Transposed(const Matrix3x3f& m)
{
    Matrix3x3f r = m;
    r.Transpose();
    return r;
}

// A rotation by the angle whose half has cosine ch and sine sh, in the plane of rows/columns p and
// q, written so that it maps axis p towards axis q.
Matrix3x3f PlaneRotation(int p, int q, float ch, float sh)
{
    const float c = ch * ch - sh * sh;
    const float s = 2.0f * sh * ch;
    Matrix3x3f m = Matrix3x3f::identity;
    m.Get(p, p) = c;
    m.Get(q, q) = c;
    m.Get(p, q) = -s;
    m.Get(q, p) = s;
    return m;
}

// The quaternion of PlaneRotation(p, q): positive about z for (0, 1) and x for (1, 2); for (0, 2)
// the rotation turns x towards z, a negative turn about y.
Quaternionf PlaneQuaternion(int p, int q, float ch, float sh)
{
    if (p == 0 && q == 1)
        return Quaternionf(0.0f, 0.0f, sh, ch);
    if (p == 1 && q == 2)
        return Quaternionf(sh, 0.0f, 0.0f, ch);
    return Quaternionf(0.0f, -sh, 0.0f, ch);
}

void NormalizePair(float& ch, float& sh)
{
    const float w = ReciprocalSqrtRefined(ch * ch + sh * sh);
    ch *= w;
    sh *= w;
}

float RefinedSqrt(float x)
{
    return x == 0.0f ? 0.0f : x * ReciprocalSqrtRefined(x);
}

void JacobiConjugate(int p, int q, Matrix3x3f& s, Quaternionf& v)
{
    float ch = 2.0f * (s.Get(p, p) - s.Get(q, q));
    float sh = s.Get(q, p);
    if (!(ch * ch > kGamma * sh * sh))
    {
        ch = kCosPiOver8;
        sh = kSinPiOver8;
    }
    NormalizePair(ch, sh);
    const Matrix3x3f rotation = PlaneRotation(p, q, ch, sh);
    s = Multiply(Transposed(rotation), Multiply(s, rotation));
    v = v * PlaneQuaternion(p, q, ch, sh);
}

void SwapColumnsNegating(Matrix3x3f& b, float* rho, int i, int j)
{
    const Vector3f ci = b.GetColumn(i);
    b.SetColumn(i, b.GetColumn(j));
    b.SetColumn(j, -ci);
    const float t = rho[i];
    rho[i] = rho[j];
    rho[j] = t;
}

// Rotation in rows (p, q) that zeroes b(q, c) against b(p, c); b becomes Qᵀ·b, the rotation is
// multiplied into u.
void QRGivens(int p, int q, int column, Matrix3x3f& b, Matrix3x3f& u)
{
    const float a1 = b.Get(p, column);
    const float a2 = b.Get(q, column);
    const float rho = RefinedSqrt(a1 * a1 + a2 * a2);
    float sh = rho > kQREpsilon ? a2 : 0.0f;
    float ch = Abs(a1) + FloatMax(rho, kQREpsilon);
    if (a1 < 0.0f)
    {
        const float t = ch;
        ch = sh;
        sh = t;
    }
    NormalizePair(ch, sh);
    const Matrix3x3f rotation = PlaneRotation(p, q, ch, sh);
    b = Multiply(Transposed(rotation), b);
    u = Multiply(u, rotation);
}

float PseudoReciprocal(float sigma)
{
    return Abs(sigma) < 0.000001f ? 0.0f : ReciprocalRefined(sigma);
}
}

void PseudoInverse3x3(const Vector4f columns[3], Vector4f outColumns[3])
{
    Matrix3x3f a;
    for (int c = 0; c < 3; ++c)
        a.SetColumn(c, Vector3f(columns[c].x, columns[c].y, columns[c].z));

    // Eigen-analysis of AᵀA by five fixed Jacobi sweeps.
    Matrix3x3f s = Multiply(Transposed(a), a);
    Quaternionf v = Quaternionf::identity();
    for (int sweep = 0; sweep < 5; ++sweep)
    {
        JacobiConjugate(0, 1, s, v);
        JacobiConjugate(1, 2, s, v);
        JacobiConjugate(0, 2, s, v);
    }

    Matrix3x3f vm;
    QuaternionToMatrix3x3(v, vm);
    Matrix3x3f b = Multiply(a, vm);

    // Order the singular directions by decreasing length; each exchange is a quarter turn of V.
    float rho[3];
    for (int c = 0; c < 3; ++c)
        rho[c] = SqrMagnitude(b.GetColumn(c));
    if (rho[0] < rho[1])
    {
        SwapColumnsNegating(b, rho, 0, 1);
        v = v * Quaternionf(0.0f, 0.0f, kSqrtHalf, kSqrtHalf);
    }
    if (rho[0] < rho[2])
    {
        SwapColumnsNegating(b, rho, 0, 2);
        v = v * Quaternionf(0.0f, -kSqrtHalf, 0.0f, kSqrtHalf);
    }
    if (rho[1] < rho[2])
    {
        SwapColumnsNegating(b, rho, 1, 2);
        v = v * Quaternionf(kSqrtHalf, 0.0f, 0.0f, kSqrtHalf);
    }
    QuaternionToMatrix3x3(v, vm);

    // QR: B = U·R with R upper triangular; its diagonal holds the singular values.
    Matrix3x3f u = Matrix3x3f::identity;
    QRGivens(0, 1, 0, b, u);
    QRGivens(0, 2, 0, b, u);
    QRGivens(1, 2, 1, b, u);

    Matrix3x3f inverseSigma = Matrix3x3f::zero;
    for (int i = 0; i < 3; ++i)
        inverseSigma.Get(i, i) = PseudoReciprocal(b.Get(i, i));

    const Matrix3x3f result = Multiply(vm, Multiply(inverseSigma, Transposed(u)));
    for (int c = 0; c < 3; ++c)
        outColumns[c] = Vector4f(result.GetColumn(c), 0.0f);
}
