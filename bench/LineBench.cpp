// Ribbons of lines and trails.
// LineBuilderRibbon: LineBuilder::Build of a 1,000-point camera-facing ribbon without corners and
// caps (a gentle wave in front of a turned camera, points 0.3 apart, 0.1 wide: no segment is short enough to blend its neighbours' directions), against a plain loop
// doing the same work per point in one pass over stack arrays: the point into the camera's space,
// the segment and its perpendicular facing the camera, the mitre of the inner points, the width
// curve and the gradient at the point's fraction of the length, and the same two 24-byte vertices
// back in world space. The two outputs are checked equal byte for byte once.
// TrailFrame: a camera render of 256 trails of 64 points each (and the transform's position) into
// a 256 x 256 back buffer on Mesa through the engine: TrailRenderer::PrepareGeometry (one set of
// geometry jobs into one shared chunk of the device's dynamic buffer), the trail type's prepare
// callback for each node and one DrawLineRenderNode a trail, with the game's ribbon program bound
// once. The anchor: a plain OpenGL ES loop building the same ribbons with LineBuilder on one
// thread, uploading the same bytes to a buffer of its own and making the same 256 strip draws with
// the same program. glFinish ends each frame on both sides; the two frames' pixels are compared
// once before timing.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "bench/GLESBenchDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Mesh/LineRenderNode.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// ratio-target: LineBuilderRibbon <= 1.5
// ratio-target: TrailFrame <= 1.25

namespace
{
// This count also sizes the stack arrays in BuildPlainRibbon, so a Ribbon must not hold more
// points than this.
constexpr size_t kRibbonPoints = 1000;
constexpr float kRibbonWidth = 0.1f;

// The input both sides build from, with room for the builder's output. It holds the reference to
// shape that Create returned and gives it up in the destructor, so a copy would release the same
// reference twice.
struct Ribbon
{
    LineParameters* shape = LineParameters::Create(kMemDefault);
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    std::vector<Vector3f> points;
    std::vector<uint8_t> vertices;

    Ribbon()
    {
        shape->widthMultiplier = kRibbonWidth;
        // The default keys go first, so that the curve consists of just the two keys below: full
        // width at the start and half at the end, 0.1 down to 0.05.
        shape->widthCurve.m_Curve.clear();
        shape->widthCurve.AddKey(Keyframe(0.0f, 1.0f));
        shape->widthCurve.AddKey(Keyframe(1.0f, 0.5f));
        const GradientColorKey colors[2] = {{ColorRGBAf(1.0f, 0.9f, 0.5f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.5f, 0.1f, 1.0f), 1.0f}};
        const GradientAlphaKey alphas[2] = {{0.9f, 0.0f}, {0.0f, 1.0f}};
        shape->colorGradient.SetColorKeys(colors, 2);
        shape->colorGradient.SetAlphaKeys(alphas, 2);
        cameraToWorld.SetTRS(Vector3f(3.0f, 2.0f, -30.0f), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.0f)), Vector3f(1.0f, 1.0f, 1.0f));
        // The two matrices must stay inverses of each other: points go into camera space with one
        // and the finished vertices come back with the other.
        worldToCamera = Matrix4x4f::InverseAffineOrIdentity(cameraToWorld);
        for (size_t i = 0; i < kRibbonPoints; ++i)
        {
            // x runs from -150 to -150 + 0.3 * 999 = 149.7. The x step alone keeps neighbouring
            // points at least 0.3 apart, three times the ribbon's width, whatever the wave does in
            // y and z.
            const float x = -150.0f + 0.3f * float(i);
            points.emplace_back(x, 2.0f * std::sin(0.01f * float(i)), 0.3f * std::cos(0.007f * float(i)));
        }
        // The plain loop writes two vertices a point, 2 * 1000 * 24 = 48,000 bytes, and its buffer
        // takes its size from this one, so the count the builder reports has to agree with that.
        vertices.resize(LineBuilder::GetVertexCount(*shape, kRibbonPoints) * LineBuilder::kPlainVertexSize);
    }
    ~Ribbon() { shape->Release(); }
};

// Scales v to unit length, as (3, 4) has the squared length 25 and becomes (0.6, 0.8). A zero
// vector has no direction and yields the fallback.
Vector2f NormalizeOr(const Vector2f& v, const Vector2f& fallback)
{
    const float length2 = v.x * v.x + v.y * v.y;
    // Written as a negated comparison so that a NaN length takes the fallback too.
    if (!(length2 > 0.0f))
        return fallback;
    const float inverse = 1.0f / std::sqrt(length2);
    return Vector2f(v.x * inverse, v.y * inverse);
}

// Writes one 24-byte vertex: position at byte 0, colour at 12, texture coordinates at 16. The
// cursor is a reference and moves on by one vertex, so the order of calls is the order of vertices
// in the strip.
void WritePlain(uint8_t*& cursor, const Matrix4x4f& toWorld, const Vector2f& xy, float z, ColorRGBA32 color, float u, float v)
{
    const Vector3f world = toWorld.MultiplyPoint3(Vector3f(xy.x, xy.y, z));
    const float uv[2] = {u, v};
    memcpy(cursor, &world, 12);
    memcpy(cursor + 12, &color, 4);
    memcpy(cursor + 16, uv, 8);
    cursor += 24;
}

// The builder's work for a ribbon without corners, caps, short segments or coincident points,
// written out as one loop per step.
void BuildPlainRibbon(const Ribbon& r, uint8_t* cursor)
{
    // Needs at least 2 points, since point 0 reads P[1], and no more than kRibbonPoints.
    const size_t n = r.points.size();
    const LineParameters& shape = *r.shape;
    const float twiceWidth = 2.0f * shape.widthMultiplier;
    Vector3f P[kRibbonPoints];
    float L[kRibbonPoints], W[kRibbonPoints];
    Vector2f D[kRibbonPoints], M[kRibbonPoints];
    float total = 0.0f;
    for (size_t i = 0; i < n; ++i)
        P[i] = r.worldToCamera.MultiplyPoint3(r.points[i]);
    for (size_t i = 0; i < n; ++i)
    {
        // Point 0 has no segment before it and borrows the one between points 0 and 1. Its L stays
        // 0 below, so that segment is not counted twice in the total.
        const size_t ip = i > 1 ? i : 1;
        const Vector3f seg = P[ip - 1] - P[ip];
        const float length = std::sqrt(Dot(seg, seg));
        L[i] = i >= 1 ? length : 0.0f;
        total += L[i];
        // The segment's length as seen in the view plane, in units of twice the width: 0.3 long at
        // a width of 0.1 gives 0.3 / 0.2 = 1.5. The mitre limit uses it later.
        W[i] = std::sqrt(seg.x * seg.x + seg.y * seg.y) / twiceWidth;
        // In camera space the camera sits at the origin, so the point itself is the line of sight.
        // Components close to zero are pushed out to 0.01 with their sign kept, -0.004 becoming
        // -0.01 and 0 becoming 0.01, so the vector can't vanish in the cross product.
        Vector3f view = P[i];
        for (int c = 0; c < 3; ++c)
            if (std::fabs(view[c]) < 0.01f)
                view[c] = view[c] >= 0.0f ? 0.01f : -0.01f;
        // The x and y of the cross product of the line of sight and the segment, which is
        // perpendicular to both and so turns the ribbon's flat side to the camera. A degenerate
        // result repeats the previous point's direction, so the loop has to run in ascending
        // order.
        D[i] = NormalizeOr(Vector2f(view.y * seg.z - view.z * seg.y, view.z * seg.x - view.x * seg.z), i > 0 ? D[i - 1] : Vector2f(1.0f, 0.0f));
    }
    // Keeps the division by total defined when all points coincide; each fraction is then 0.
    total = std::max(total, 1e-6f);
    // M[j] belongs to the inner point j + 1, between the segments whose directions are D[j + 1]
    // and D[j + 2]. The test adds 2 to j rather than taking 2 from n, because n is unsigned and
    // would wrap below 2.
    for (size_t j = 0; j + 2 < n; ++j)
    {
        const Vector2f d1 = D[j + 1], d2 = D[j + 2];
        // The slope of a line perpendicular to d, that is, of the segment in the view plane: d =
        // (0.6, 0.8) gives -0.75. A vertical segment has d.y = 0 and an infinite slope, which the
        // clamp turns into a finite 1e5 or -1e5.
        const float k1 = Clamp(-d1.x / d1.y, -1e5f, 1e5f);
        const float k2 = Clamp(-d2.x / d2.y, -1e5f, 1e5f);
        // The answer for equal slopes: parallel edges have no single crossing, and the division by
        // k1 - k2 below would be by zero.
        Vector2f m = -d1;
        if (!(std::fabs(k1 - k2) < 1e-5f))
        {
            // Each edge is a line y = c + k * x through -d with the segment's slope, and the mitre
            // is where the two cross. For d1 = (0, 1) and d2 = (1, 0), k1 = 0 and c1 = -1, k2 = c2
            // = -1e5, so ix is about -1 and y is -1: the outer corner (-1, -1) of a right angle.
            const float c1 = -d1.y + k1 * d1.x, c2 = -d2.y + k2 * d2.x;
            const float ix = (c2 - c1) / (k1 - k2);
            const Vector2f turn = d2 - d1, back = d1 + d2;
            // Despite its name this is 0 on a straight run (d2 near d1) and on a full reversal (d2
            // near -d1), where the crossing is ill-conditioned, and 1 in between. It saturates at
            // a squared difference of 0.02, a turn of about 8 degrees; a turn of 2 degrees gives
            // about 0.06.
            const float straightness = std::min(Clamp(50.0f * (turn.x * turn.x + turn.y * turn.y), 0.0f, 1.0f),
                                                Clamp(50.0f * (back.x * back.x + back.y * back.y), 0.0f, 1.0f));
            // Blends from the plain perpendicular -d1 at 0 to the crossing at 1, so the edge
            // doesn't jump as a bend gets sharper.
            m = (Vector2f(ix, c1 + k1 * ix) + d1) * straightness - d1;
        }
        // The mitre may reach 1 to 3 half-widths, less beside short segments: W = 1.5 clamps to 1
        // and allows 3, W = 0.5 allows 1.5. Longer mitres are cut to the limit with their
        // direction kept, so a sharp bend doesn't grow a spike.
        const float limit = std::max(1.0f, 3.0f * Clamp(W[j], 0.0f, 1.0f));
        const float length2 = m.x * m.x + m.y * m.y;
        if (length2 > limit * limit)
            m = m * (limit / std::sqrt(length2));
        M[j] = m;
    }
    AnimationCurve& curve = const_cast<AnimationCurve&>(shape.widthCurve);
    AnimationCurve::Cache cache;
    float distance = 0.0f;
    // Points go in groups of four because the gradient evaluates four times at once. The last
    // group may be shorter; its spare times stay at the 0 they start with, and their colours are
    // not used.
    for (size_t first = 0; first < n; first += 4)
    {
        const size_t count = std::min<size_t>(4, n - first);
        float times[4] = {0, 0, 0, 0};
        float u[4], h[4];
        for (size_t k = 0; k < count; ++k)
        {
            // L[0] is 0, so the first fraction is 0. The lengths are added in the same order as
            // for total, so the last fraction comes to 1.
            distance += L[first + k];
            u[k] = distance / total;
            times[k] = Clamp(u[k], 0.0f, 1.0f);
            // Half the width, as each side moves this far from the centre line: 1 * 0.1 * 0.5 =
            // 0.05 at the first point.
            h[k] = curve.Evaluate(times[k], &cache) * shape.widthMultiplier * 1.0f * 0.5f;
        }
        ColorRGBA32 colors[4];
        shape.colorGradient.Evaluate4ToColorRGBA(times, colors);
        for (size_t k = 0; k < count; ++k)
        {
            const size_t i = first + k;
            const Vector2f centre(P[i].x, P[i].y);
            Vector2f a, b;
            // The end points have no mitre and use the direction of the segment they touch: D[1]
            // for the first, D[n - 1] for the last. M points along -D, so subtracting g here and
            // adding m below puts a on the same side all along the strip; swapping one would twist
            // the ribbon.
            if (i == 0 || i == n - 1)
            {
                const Vector2f g = D[i + 1 < n ? i + 1 : n - 1];
                a = centre - g * h[k];
                b = centre + g * h[k];
            }
            else
            {
                const Vector2f m = M[i - 1] * h[k];
                a = centre + m;
                b = centre - m;
            }
            // Both edges keep the point's camera-space depth, as the widening happens in x and y
            // alone. The a, b order at each point forms the triangle strip, with v = 1 on one edge
            // and 0 on the other.
            WritePlain(cursor, r.cameraToWorld, a, P[i].z, colors[k], u[k], 1.0f);
            WritePlain(cursor, r.cameraToWorld, b, P[i].z, colors[k], u[k], 0.0f);
        }
    }
}

void BuildWithLineBuilder(Ribbon& r)
{
    // A local cursor, so that every call starts again at the first byte.
    uint8_t* cursor = r.vertices.data();
    LineBuilder::Build(cursor, *r.shape, r.worldToCamera, r.cameraToWorld, r.points.data(), nullptr, r.points.size());
}

void BM_LineBuilderRibbon_Ours(benchmark::State& state)
{
    Ribbon ribbon;
    for (auto _ : state)
    {
        BuildWithLineBuilder(ribbon);
        // These two make the written vertices count as used, so the compiler can't drop the build.
        benchmark::DoNotOptimize(ribbon.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRibbonPoints));
}
BENCHMARK(BM_LineBuilderRibbon_Ours);

void BM_LineBuilderRibbon_Anchor(benchmark::State& state)
{
    Ribbon ribbon;
    BuildWithLineBuilder(ribbon);
    std::vector<uint8_t> plain(ribbon.vertices.size());
    BuildPlainRibbon(ribbon, plain.data());
    // The match is exact to the last bit, so the plain loop has to keep the builder's
    // floating-point operations in their order and grouping; even an algebraically equal rewrite
    // can fail here.
    if (plain != ribbon.vertices)
    {
        state.SkipWithError("the plain loop's vertices differ from the builder's");
        return;
    }
    for (auto _ : state)
    {
        BuildPlainRibbon(ribbon, plain.data());
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRibbonPoints));
}
BENCHMARK(BM_LineBuilderRibbon_Anchor);
} // namespace

namespace
{
constexpr int kTrailSide = 256;
constexpr int kTrails = 256;
constexpr int kTrailPoints = 64;
// The transform's position and the points.
constexpr int kRibbonPositions = kTrailPoints + 1;
// Two vertices a position: 2 * 65 = 130 for each trail's strip.
constexpr int kTrailVertices = 2 * kRibbonPositions;
// Position, colour and first texture coordinates.
constexpr uint32_t kRibbonChannels = 25;

// Gives an empty string when the file can't be opened, which MakeProgram takes as failure.
std::string ReadRibbonProgram()
{
    std::string path = ZELKO_ASSETS_FOLDER;
    path += "/Content/Shaders/UnlitVertexColor.glsl";
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Trail t's point k (0 the oldest) in clip space, which the identity view and projection show:
// a 16 x 16 grid of short waves running right.
Vector3f TrailPoint(int t, int k)
{
    // The rightmost column ends at -0.95 + 1.8 + 0.0945 = 0.9445 and the rows stay below 0.9, so
    // nothing is clipped. A trail is 0.0945 long in a cell of 0.12, so neighbours in a row don't
    // touch.
    const float x = -0.95f + 0.12f * float(t % 16) + 0.0015f * float(k);
    const float y = -0.92f + 0.12f * float(t / 16) + 0.01f * std::sin(0.2f * float(k + t));
    return Vector3f(x, y, -0.5f);
}

// Everything both ways of drawing need, set up once and reused for each frame. Without a device
// the constructor leaves ready false and the destructor does nothing. The members go after the
// destructor's body, bench last, so the body can still use the device.
struct TrailScene
{
    GLESBenchDevice bench;
    GfxDeviceGLES* device = bench.device;
    GpuProgramCreateRecord record;
    GlslGpuProgramGLES* program = nullptr;
    std::vector<uint8_t> stream;
    TimeManager* ownClock = nullptr;
    std::vector<GameObject*> objects;
    std::vector<TrailRenderer*> trails;
    RenderNodeQueue queue;
    // The anchor's own: positions newest first, the bytes, the buffer and its vertex array.
    std::vector<Vector3f> positions;
    std::vector<float> scales;
    std::vector<uint8_t> bytes;
    // The names stay 0 if MakeProgram returns early; OpenGL ES ignores 0 when deleting, so the
    // destructor needs no check.
    GLuint buffer = 0, vertexArray = 0;
    GLint worldLocation = -1, viewProjectionLocation = -1;
    bool ready = false;

    TrailScene()
    {
        if (device == nullptr)
            return;
        ZelkoRecreateSystemFramebufferGLES(kTrailSide, kTrailSide, false);
        device->SetBackBufferActive();
        // A clock is installed only if there is none, and ownClock remembers that, so the
        // destructor removes just the one made here.
        if (GetTimeManagerPtr() == nullptr)
        {
            ownClock = CreateObject<TimeManager>();
            SetManagerInTable(kTimeManagerSlot, ownClock);
        }
        // The trails come first: MakeTrails sets the size of bytes, from which MakeProgram
        // allocates the GL buffer.
        MakeTrails();
        ready = MakeProgram();
        // MakeProgram binds buffers and vertex arrays directly, behind the device's back, so the
        // device must forget what it believes is bound.
        device->InvalidateState();
    }
    ~TrailScene()
    {
        if (device == nullptr)
            return;
        // The queue lets go of its nodes before the trails they were prepared from are destroyed,
        // and the clock outlives the trails.
        queue.Clear(false);
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        if (ownClock != nullptr)
        {
            SetManagerInTable(kTimeManagerSlot, nullptr);
            DestroyObjectImmediately(ownClock);
        }
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &buffer);
        device->InvalidateState();
        if (program != nullptr)
            device->DestroyGpuProgram(program);
    }

    void MakeTrails()
    {
        const float now = ownClock != nullptr ? 0.0f : float(GetTimeManager().GetCurTime());
        for (int t = 0; t < kTrails; ++t)
        {
            GameObject* object = CreateGameObject("trail", true, "Transform", "TrailRenderer", nullptr);
            objects.push_back(object);
            TrailRenderer* trail = object->QueryComponent<TrailRenderer>();
            trail->Reset();
            // Nothing expires while the benchmark runs.
            trail->SetTime(1e6f);
            LineParameters& shape = trail->GetWritableParameters();
            shape.widthMultiplier = 0.02f;
            const GradientColorKey colors[2] = {{ColorRGBAf(1.0f, 0.9f, 0.5f, 1.0f), 0.0f}, {ColorRGBAf(0.2f, 0.5f, 1.0f, 1.0f), 1.0f}};
            const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
            shape.colorGradient.SetColorKeys(colors, 2);
            shape.colorGradient.SetAlphaKeys(alphas, 2);
            // The transform stands on the newest point, so the ribbon's first two positions
            // coincide; the anchor's list repeats that point for the same reason.
            object->GetTransformPtr()->SetLocalPosition(TrailPoint(t, kTrailPoints - 1));
            for (int k = 0; k < kTrailPoints; ++k)
                trail->AddPoint(TrailPoint(t, k), now);
            trails.push_back(trail);
        }
        positions.resize(size_t(kTrails) * kRibbonPositions);
        scales.assign(positions.size(), 1.0f);
        for (int t = 0; t < kTrails; ++t)
        {
            // Trail t owns the 65 positions from t * 65. The order is the reverse of the AddPoint
            // calls above: ribbon[1] is point 63 and ribbon[64] is point 0.
            Vector3f* ribbon = &positions[size_t(t) * kRibbonPositions];
            ribbon[0] = TrailPoint(t, kTrailPoints - 1);
            for (int k = 0; k < kTrailPoints; ++k)
                ribbon[1 + k] = TrailPoint(t, kTrailPoints - 1 - k);
        }
        bytes.resize(size_t(kTrails) * kTrailVertices * LineBuilder::kPlainVertexSize);
    }

    bool MakeProgram()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        const std::string text = ReadRibbonProgram();
        if (text.empty())
            return false;
        program = static_cast<GlslGpuProgramGLES*>(device->CreateGpuProgram(2, text.c_str(), text.size(), record));
        if (program == nullptr || !program->IsSupported())
            return false;
        // Every value the program takes is one of the two matrices: both the identity.
        stream = IdentityMatrixValueStream(*record.createdParameters);
        const GLuint gl = program->GetVariant(0).program;
        worldLocation = glGetUniformLocation(gl, "zelko_ObjectToWorld");
        viewProjectionLocation = glGetUniformLocation(gl, "zelko_MatrixVP");
        const GLint position = glGetAttribLocation(gl, "in_POSITION0");
        const GLint color = glGetAttribLocation(gl, "in_COLOR0");
        const GLint uv = glGetAttribLocation(gl, "in_TEXCOORD0");
        glGenBuffers(1, &buffer);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Allocates storage only, 256 * 130 * 24 = 798,720 bytes; FrameByHand fills it each frame.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), nullptr, GL_STREAM_DRAW);
        // The location is -1 when the linked program doesn't use the attribute, and as an unsigned
        // index that would be invalid. Position and colour are required by the return value; the
        // texture coordinates may be missing.
        if (position >= 0)
        {
            glEnableVertexAttribArray(GLuint(position));
            // The vertex array records the buffer bound at this moment, so buffer has to be bound
            // before the pointers are set. The last argument is then an offset into it.
            glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        }
        if (color >= 0)
        {
            glEnableVertexAttribArray(GLuint(color));
            glVertexAttribPointer(GLuint(color), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(uintptr_t(12)));
        }
        if (uv >= 0)
        {
            glEnableVertexAttribArray(GLuint(uv));
            glVertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(uintptr_t(16)));
        }
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return position >= 0 && color >= 0;
    }

    void FrameThroughTheEngine()
    {
        device->BeginFrame();
        device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        GfxShaderSet set;
        set.programs[kShaderVertex] = program;
        set.params[kShaderVertex] = record.createdParameters;
        const uint8_t* streams[kShaderTypeCount] = {};
        streams[kShaderVertex] = stream.data();
        device->SetShadersThreadable(set, streams);
        Matrix4x4f camera;
        camera.SetIdentity();
        TrailRenderer::PrepareGeometry(trails.data(), trails.size(), camera);
        queue.Clear(true);
        // Room for a node from every trail has to exist before the loop writes through GetNodes.
        queue.ReserveNodes(kTrails);
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererTrail);
        int nodes = 0;
        // The index advances only when the callback accepts the trail, so a refused one leaves no
        // gap: the next trail takes the same slot.
        for (TrailRenderer* trail : trails)
            if (callbacks.prepare(*trail, queue.GetNodes(), nodes, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
                ++nodes;
        queue.SetSize(nodes);
        for (int i = 0; i < nodes; ++i)
            DrawLineRenderNode(queue.GetNodes(), i, kRibbonChannels, 0);
        device->EndFrame();
        device->PresentFrame();
        glFinish();
    }

    void FrameByHand()
    {
        // Draws into the framebuffer the device currently uses, so both frames land in the same
        // target and can be read back the same way.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device->GetFramebuffers().GetCurrentFramebuffer().name);
        glViewport(0, 0, kTrailSide, kTrailSide);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Matrix4x4f identity;
        identity.SetIdentity();
        uint8_t* cursor = bytes.data();
        // One set of parameters serves all the trails because MakeTrails gives each the same width
        // and colours.
        const LineParameters& shape = trails[0]->GetParameters();
        // Build moves the cursor past what it wrote, so the ribbons lie end to end and ribbon t
        // starts at vertex t * 130. The draws below rely on that: trail 3 is vertices 390 to 519.
        for (int t = 0; t < kTrails; ++t)
            LineBuilder::Build(cursor, shape, identity, identity, &positions[size_t(t) * kRibbonPositions], &scales[size_t(t) * kRibbonPositions],
                               kRibbonPositions);
        glUseProgram(program->GetVariant(0).program);
        glUniformMatrix4fv(viewProjectionLocation, 1, GL_FALSE, identity.GetPtr());
        glUniformMatrix4fv(worldLocation, 1, GL_FALSE, identity.GetPtr());
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
        glBindVertexArray(vertexArray);
        for (int t = 0; t < kTrails; ++t)
            glDrawArrays(GL_TRIANGLE_STRIP, t * kTrailVertices, kTrailVertices);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        // The calls above changed the GL state directly; without this the next engine frame could
        // skip a binding it wrongly takes for current.
        device->InvalidateState();
    }


    bool FramesAgree()
    {
        FrameThroughTheEngine();
        const std::vector<uint8_t> ours = ReadBenchFramebuffer();
        FrameByHand();
        const std::vector<uint8_t> anchor = ReadBenchFramebuffer();
        if (!BenchFramesMatch(ours, anchor, 2))
            return false;
        // Two blank frames would match as well, so some of the picture must differ from the
        // background. The first pixel is a corner no trail reaches. Of 65,536 pixels, more than
        // 655 must differ from it in red or green.
        size_t drawn = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            drawn += ours[i] != ours[0] || ours[i + 1] != ours[1] ? 1 : 0;
        return drawn > ours.size() / 4 / 100;
    }
};

// A scene a benchmark call: its objects go before the engine does. Skips, with the reason, without
// a device or when the two frames differ.
bool TrailSceneReady(TrailScene& scene, benchmark::State& state)
{
    // The order matters: FramesAgree uses the device and the program, which exist only when ready
    // is true.
    if (scene.ready && scene.FramesAgree())
        return true;
    state.SkipWithError(scene.ready ? "the two frames differ" : "no OpenGL ES device or program");
    return false;
}

void BM_TrailFrame_Ours(benchmark::State& state)
{
    TrailScene scene;
    if (!TrailSceneReady(scene, state))
        return;
    for (auto _ : state)
        scene.FrameThroughTheEngine();
    state.SetItemsProcessed(state.iterations() * kTrails);
}
// Wall-clock time, since the geometry jobs and the rendering may run on threads whose work the
// benchmark thread's CPU time leaves out.
BENCHMARK(BM_TrailFrame_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TrailFrame_Anchor(benchmark::State& state)
{
    // Builds the same scene and runs the same check as the engine's benchmark, so both start
    // timing after one frame of each kind.
    TrailScene scene;
    if (!TrailSceneReady(scene, state))
        return;
    for (auto _ : state)
        scene.FrameByHand();
    state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailFrame_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
