/*
 * Carries out two known kinds of draw, a clear and a blit, on the CPU by writing straight into the
 * memory of the pass's attachments. RunInternalDraw recognises the draw by its shader names, works
 * out the writable pixel bounds, gathers the vertex indices and shades the vertices into window
 * space. FillTriangle then finds the covered pixels and hands them to InternalDrawTarget, which
 * writes colour and, for a clear, depth and stencil. A draw that is not recognised, or whose index
 * data does not fit its buffer, leaves the attachments unchanged. Vertex and uniform reads are
 * checked against the length of the bound data first.
 */
#include "Platform/Metal/MetalInternalDraws.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace metalsw
{
namespace
{
enum class InternalProgram
{
    // Stands for a draw this code does not carry out; RunInternalDraw returns on it before
    // touching the pass.
    kNone,
    kClear,
    kBlit,
};

InternalProgram InternalProgramOf(const MTLRenderPipelineState* pipeline)
{
    // A null pipeline is expected here, as RunInternalDraw passes the result of a dynamic_cast. A
    // pipeline without a fragment function is also turned away, since both names are needed for a
    // match.
    if (pipeline == nullptr || pipeline->vertexFunction() == nullptr || pipeline->fragmentFunction() == nullptr)
        return InternalProgram::kNone;
    const std::string& vertex = pipeline->vertexFunction()->name();
    const std::string& fragment = pipeline->fragmentFunction()->name();
    if (vertex == "mtlClearVertexShader" && fragment == "mtlClearFragmentShader")
        return InternalProgram::kClear;
    if (vertex == "vprog" && fragment == "fshader")
        return InternalProgram::kBlit;
    return InternalProgram::kNone;
}

// The bytes bound at a buffer index of a stage (0 vertex, 1 fragment): a buffer from its offset,
// or the inline bytes.
bool BoundBufferBytes(const MTLRenderState& state, int stage, NSUInteger index, const uint8_t*& bytes, size_t& length)
{
    if (index >= NSUInteger(kMTLMaxBufferBindings))
        return false;
    const std::vector<uint8_t>& inlined = state.inlineBytes[stage][index];
    // Inline bytes take precedence over a buffer in the same slot. An empty vector means none are
    // bound, so the buffer is tried next.
    if (!inlined.empty())
    {
        bytes = inlined.data();
        length = inlined.size();
        return true;
    }
    MTLBuffer* buffer = state.buffers[stage][index];
    const NSUInteger offset = state.bufferOffsets[stage][index];
    // An offset equal to the length is accepted and yields a length of 0, which the callers' own
    // size checks then reject. A larger offset must stop here, or the subtraction below would wrap
    // to a huge length.
    if (buffer == nullptr || offset > buffer->length())
        return false;
    bytes = static_cast<const uint8_t*>(buffer->contents()) + offset;
    length = buffer->length() - offset;
    return true;
}

// Reads one attribute of one vertex as four values (missing components 0, 0, 0, 1); false when the
// attribute is not described or its bytes lie outside the bound buffer.
bool FetchAttribute(const MTLRenderPipelineState& pipeline, const MTLRenderState& state, int attribute, NSUInteger vertex, double out[4])
{
    // The defaults are written before any check, so a Float2 attribute comes out as x, y, 0, 1,
    // and a failed fetch leaves 0, 0, 0, 1 behind.
    out[0] = out[1] = out[2] = 0.0;
    out[3] = 1.0;
    const MTLRenderPipelineState::Attribute& a = pipeline.attributes[attribute];
    if (a.format == MTLVertexFormatInvalid || a.bufferIndex >= NSUInteger(kMTLMaxVertexBufferLayouts))
        return false;
    const MTLRenderPipelineState::Layout& layout = pipeline.layouts[a.bufferIndex];
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (!BoundBufferBytes(state, 0, a.bufferIndex, bytes, length))
        return false;
    int components = 0;
    size_t componentBytes = 4;
    switch (a.format)
    {
    case MTLVertexFormatFloat: components = 1; break;
    case MTLVertexFormatFloat2: components = 2; break;
    case MTLVertexFormatFloat3: components = 3; break;
    case MTLVertexFormatFloat4: components = 4; break;
    case MTLVertexFormatHalf2: components = 2, componentBytes = 2; break;
    case MTLVertexFormatHalf3: components = 3, componentBytes = 2; break;
    case MTLVertexFormatHalf4: components = 4, componentBytes = 2; break;
    case MTLVertexFormatUChar4Normalized: components = 4, componentBytes = 1; break;
    default: return false;
    }
    // With a stride of 24 and an offset of 12, vertex 2 starts at byte 60; a Float3 there needs 12
    // bytes, so at least 72 must be bound. The test below checks start against the length before
    // subtracting, which keeps the remainder from wrapping.
    const uint64_t start = uint64_t(layout.stride) * vertex + a.offset;
    if (start > length || components * componentBytes > length - start)
        return false;
    const uint8_t* p = bytes + start;
    for (int c = 0; c < components; ++c)
    {
        if (componentBytes == 4)
        {
            float value;
            // Copied rather than read through a cast pointer, because stride and offset need not
            // leave the value aligned for a float.
            memcpy(&value, p + 4 * c, 4);
            out[c] = value;
        }
        else if (componentBytes == 2)
        {
            uint16_t word;
            memcpy(&word, p + 2 * c, 2);
            out[c] = HalfToFloat(word);
        }
        else
            out[c] = p[c] / 255.0;
    }
    return true;
}

// A column-major 4 x 4 float matrix at offset of the bytes times a vector.
void TransformByColumns(const uint8_t* bytes, size_t offset, const double in[4], double out[4])
{
    // The caller must have checked that 64 bytes follow the offset. Elements 12 to 15 are the last
    // column, so the input 0, 0, 0, 1 returns exactly that column, the translation of an affine
    // matrix.
    float m[16];
    memcpy(m, bytes + offset, sizeof(m));
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// A vertex after the viewport: window position (y down, depth in the viewport's range) and the
// four values the fragment reads (the clear's colour, the blit's coordinate).
struct WindowVertex
{
    double x = 0, y = 0, z = 0;
    double varying[4] = {};
};

// Does the work of the vertex stage, the divide by w and the viewport in one step. On false the
// vertex has no usable position, and RunInternalDraw leaves out the triangles that use it.
bool ShadeVertex(InternalProgram program, const MTLRenderPipelineState& pipeline, const MTLRenderState& state, NSUInteger index,
                 const MTLViewport& viewport, WindowVertex& out)
{
    double clip[4];
    if (program == InternalProgram::kClear)
    {
        double position[4];
        if (!FetchAttribute(pipeline, state, 0, index, position))
            return false;
        // Without a readable colour attribute the vertex is opaque white. All four values are set
        // again because the failed fetch has left 0, 0, 0, 1 in them.
        if (!FetchAttribute(pipeline, state, 3, index, out.varying))
            out.varying[0] = out.varying[1] = out.varying[2] = out.varying[3] = 1.0;
        // "VGlobals" at vertex buffer 0: object-to-world at 0, view-projection at 64.
        const uint8_t* globals = nullptr;
        size_t length = 0;
        // The two matrices take 64 bytes each, so 128 is the least that lets both transforms below
        // read inside the bound data.
        if (!BoundBufferBytes(state, 0, 0, globals, length) || length < 128)
            return false;
        double world[4];
        TransformByColumns(globals, 0, position, world);
        TransformByColumns(globals, 64, world, clip);
    }
    else
    {
        double packed[4];
        if (!FetchAttribute(pipeline, state, 0, index, packed))
            return false;
        // One attribute carries both halves of the blit vertex: x and y are already clip-space
        // positions, and z and w are the source coordinate. With clip z at 0 and w at 1, the
        // divide changes nothing and the depth is the viewport's near value.
        clip[0] = packed[0], clip[1] = packed[1], clip[2] = 0.0, clip[3] = 1.0;
        out.varying[0] = packed[2], out.varying[1] = packed[3], out.varying[2] = 0.0, out.varying[3] = 0.0;
    }
    // Written as a negated comparison so that a NaN w is refused along with zero and negative
    // ones. There is no clipping against the near plane, so a vertex behind the eye is dropped
    // rather than cut.
    if (!(clip[3] > 0.0))
        return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    // Maps -1..1 to the viewport: at origin 0 and width 256, nx of -1, 0 and 1 give 0, 128 and
    // 256. The y line uses 1 - ny because clip y points up while window y runs down. Depth needs
    // no halving, as clip depth here runs from 0 to 1.
    out.x = viewport.originX + (nx + 1.0) * 0.5 * viewport.width;
    out.y = viewport.originY + (1.0 - ny) * 0.5 * viewport.height;
    out.z = viewport.znear + nz * (viewport.zfar - viewport.znear);
    return true;
}

// The pixel bounds a draw may write: the viewport, the scissor when one was set, the target.
struct PixelBounds
{
    // The upper ends are exclusive, so a range is empty when x0 >= x1 or y0 >= y1. Signed values
    // let positions left of or above the target be compared before they are clamped.
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Depth as a float at byte 0 of the depth formats; the stencil byte at 0 of Stencil8 and at 4
// of the combined format. -1 where the format has no such part.
int DepthOffsetOf(MTLPixelFormat format)
{
    return format == MTLPixelFormatDepth32Float || format == MTLPixelFormatDepth32Float_Stencil8 ? 0 : -1;
}

int StencilOffsetOf(MTLPixelFormat format)
{
    return format == MTLPixelFormatStencil8 ? 0 : format == MTLPixelFormatDepth32Float_Stencil8 ? 4 : -1;
}

bool StencilPasses(MTLCompareFunction compare, uint32_t reference, uint32_t value)
{
    // The reference is the left operand: with reference 1 and stored value 2, Less passes and
    // Greater does not. Both values arrive already masked by the face's read mask. Always is
    // handled by the default case.
    switch (compare)
    {
    case MTLCompareFunctionNever: return false;
    case MTLCompareFunctionLess: return reference < value;
    case MTLCompareFunctionEqual: return reference == value;
    case MTLCompareFunctionLessEqual: return reference <= value;
    case MTLCompareFunctionGreater: return reference > value;
    case MTLCompareFunctionNotEqual: return reference != value;
    case MTLCompareFunctionGreaterEqual: return reference >= value;
    default: return true;
    }
}

uint32_t ApplyStencilOperation(MTLStencilOperation operation, uint32_t reference, uint32_t value)
{
    // The result has to stay within one stencil byte. At 255 IncrementClamp stays at 255 and
    // IncrementWrap gives 0; at 0 DecrementWrap goes through unsigned wraparound and the mask to
    // 255. Keep is the default case.
    switch (operation)
    {
    case MTLStencilOperationZero: return 0;
    case MTLStencilOperationReplace: return reference & 0xFFu;
    case MTLStencilOperationIncrementClamp: return std::min<uint32_t>(value + 1, 0xFFu);
    case MTLStencilOperationDecrementClamp: return value == 0 ? 0 : value - 1;
    case MTLStencilOperationInvert: return ~value & 0xFFu;
    case MTLStencilOperationIncrementWrap: return (value + 1) & 0xFFu;
    case MTLStencilOperationDecrementWrap: return (value - 1) & 0xFFu;
    default: return value;
    }
}

// Samples level 0 of slice 0 bilinearly with clamp-to-edge at a normalized coordinate; colours
// in linear space.
void SampleBilinear(const MTLTexture& texture, double u, double v, double out[4])
{
    // Opaque black is the result when the texture has no image, an undecodable format or a zero
    // dimension.
    out[0] = out[1] = out[2] = 0.0;
    out[3] = 1.0;
    const MTLPixelFormat format = texture.pixelFormat();
    const uint8_t* image = texture.imageBytes(0, 0);
    if (image == nullptr || !CanEncodePixelFormat(format) || texture.width() == 0 || texture.height() == 0)
        return;
    const size_t pixelBytes = PixelFormatLayout(format).bytesPerBlock;
    const int64_t w = int64_t(texture.width()), h = int64_t(texture.height());
    // Texel centres lie at half positions, hence the 0.5. At width 4, u = 0.5 gives x = 1.5, an
    // equal mix of texels 1 and 2. At u = 0, x is -0.5 and floor gives -1, which the clamp below
    // turns into texel 0, so both samples are the edge texel.
    const double x = u * double(w) - 0.5, y = v * double(h) - 0.5;
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    const int64_t x0 = int64_t(std::floor(x)), y0 = int64_t(std::floor(y));
    auto texel = [&](int64_t tx, int64_t ty, double rgba[4]) {
        tx = std::min(std::max<int64_t>(tx, 0), w - 1);
        ty = std::min(std::max<int64_t>(ty, 0), h - 1);
        // Rows are taken as tightly packed, w pixels apart with no padding. The clamps above keep
        // the address inside the level.
        DecodePixel(format, image + size_t(ty * w + tx) * pixelBytes, rgba, true);
    };
    double a[4], b[4], c[4], d[4];
    texel(x0, y0, a);
    texel(x0 + 1, y0, b);
    texel(x0, y0 + 1, c);
    texel(x0 + 1, y0 + 1, d);
    for (int i = 0; i < 4; ++i)
        out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
}

// The pass's attachments and the state of one internal draw, written pixel by pixel.
struct InternalDrawTarget
{
    InternalProgram program = InternalProgram::kNone;
    // These pointers are borrowed from RunInternalDraw, so the target must not outlive that call.
    // All of them have to be set before Shade runs.
    const MTLRenderPassDescriptor* pass = nullptr;
    const MTLRenderPipelineState* pipeline = nullptr;
    const MTLRenderState* state = nullptr;

    // Pixels outside the attachment's level are skipped here as well, because the bounds come from
    // TargetSize, which looks at one attachment only, and another may be smaller.
    void WriteColor(int attachment, int64_t px, int64_t py, const double rgba[4]) const
    {
        const MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments(NSUInteger(attachment));
        MTLTexture* texture = color != nullptr ? color->texture() : nullptr;
        if (texture == nullptr || !CanEncodePixelFormat(texture->pixelFormat()))
            return;
        const MTLSize size = texture->levelSize(color->level);
        if (px < 0 || py < 0 || px >= int64_t(size.width) || py >= int64_t(size.height))
            return;
        const NSUInteger mask = pipeline->colorAttachments[attachment].writeMask;
        if (mask == MTLColorWriteMaskNone)
            return;
        const size_t pixelBytes = PixelFormatLayout(texture->pixelFormat()).bytesPerBlock;
        // The colour is the same for all samples of the pixel; coverage is decided once, at the
        // pixel centre, by FillTriangle.
        for (NSUInteger sample = 0; sample < texture->sampleCount(); ++sample)
        {
            uint8_t* image = texture->imageBytes(color->slice, color->level, sample);
            if (image == nullptr)
                return;
            // Steps to the depth plane of the level first, then to the row and the pixel within
            // it, with rows size.width pixels apart.
            uint8_t* pixel = image + color->depthPlane * texture->levelPlaneBytes(color->level) + (size_t(py) * size.width + size_t(px)) * pixelBytes;
            double merged[4];
            // The pixel is decoded first so that channels outside the write mask keep their stored
            // value. With only red enabled, merged takes red from rgba and green, blue and alpha
            // from the texture.
            DecodePixel(texture->pixelFormat(), pixel, merged, true);
            const NSUInteger bits[4] = {MTLColorWriteMaskRed, MTLColorWriteMaskGreen, MTLColorWriteMaskBlue, MTLColorWriteMaskAlpha};
            for (int c = 0; c < 4; ++c)
                if ((mask & bits[c]) != 0)
                    merged[c] = rgba[c];
            EncodePixel(texture->pixelFormat(), merged, pixel, true);
        }
    }

    // The byte of one part (depth or stencil) of a depth or stencil attachment's pixel, or null.
    static uint8_t* PartOf(const MTLRenderPassAttachmentDescriptor* attachment, bool depth, int64_t px, int64_t py, NSUInteger sample)
    {
        MTLTexture* texture = attachment != nullptr ? attachment->texture() : nullptr;
        if (texture == nullptr)
            return nullptr;
        const int offset = depth ? DepthOffsetOf(texture->pixelFormat()) : StencilOffsetOf(texture->pixelFormat());
        const MTLSize size = texture->levelSize(attachment->level);
        // Refusing a sample number past the last one is what ends the open-ended sample loops in
        // Shade. A negative offset means the format lacks the part asked for, for instance stencil
        // in Depth32Float.
        if (offset < 0 || px < 0 || py < 0 || px >= int64_t(size.width) || py >= int64_t(size.height) || sample >= texture->sampleCount())
            return nullptr;
        uint8_t* image = texture->imageBytes(attachment->slice, attachment->level, sample);
        if (image == nullptr)
            return nullptr;
        return image + (size_t(py) * size.width + size_t(px)) * PixelFormatLayout(texture->pixelFormat()).bytesPerBlock + size_t(offset);
    }

    // Stands in for the fragment stage and the attachment writes of one covered pixel. A blit
    // writes colour attachment 0 and returns, so it leaves depth and stencil alone; a clear writes
    // its colour to the attachments that exist, then goes on to depth and stencil.
    void Shade(int64_t px, int64_t py, double z, const double varying[4], bool frontFacing) const
    {
        if (program == InternalProgram::kBlit)
        {
            // The source is the texture at fragment slot 0. With none bound, the blit writes
            // opaque black.
            const MTLTexture* source = state->textures[1][0];
            double rgba[4] = {0, 0, 0, 1};
            if (source != nullptr)
                SampleBilinear(*source, varying[0], varying[1], rgba);
            WriteColor(0, px, py, rgba);
            return;
        }
        for (int i = 0; i < kMTLMaxColorAttachments; ++i)
            WriteColor(i, px, py, varying);
        const MTLDepthStencilState* ds = state->depthStencil;
        if (ds == nullptr)
            return;
        if (ds->depthWriteEnabled)
            for (NSUInteger sample = 0;; ++sample)
            {
                uint8_t* part = PartOf(pass->depthAttachment(), true, px, py, sample);
                if (part == nullptr)
                    break;
                // The attachment stores a 4-byte float, so the double has to be narrowed before
                // its bytes are copied.
                const float stored = float(z);
                memcpy(part, &stored, 4);
            }
        const MTLStencilFace& face = frontFacing ? ds->front : ds->back;
        if (!face.enabled)
            return;
        const uint32_t reference = frontFacing ? state->stencilFrontReference : state->stencilBackReference;
        for (NSUInteger sample = 0;; ++sample)
        {
            uint8_t* part = PartOf(pass->stencilAttachment(), false, px, py, sample);
            if (part == nullptr)
                break;
            const uint32_t value = *part;
            const bool passes = StencilPasses(face.compare, reference & face.readMask, value & face.readMask);
            // The operation gets the unmasked reference and value; the read mask matters only to
            // the comparison. The write mask then picks the bits that change: stored 0xF0, result
            // 0x3C and mask 0x0F give 0xF0 | 0x0C = 0xFC.
            const uint32_t result = ApplyStencilOperation(passes ? face.pass : face.fail, reference, value);
            *part = uint8_t((value & ~face.writeMask) | (result & face.writeMask));
        }
    }
};

// The pixels whose centres one triangle covers (top-left rule), each shaded with the values
// interpolated there.
void FillTriangle(const InternalDrawTarget& target, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const PixelBounds& bounds)
{
    // Twice the signed area. For a (0,0), b (4,0) and c (0,4) it is 4 * 4 - 0 * 0 = 16, clockwise
    // on screen. Zero and non-finite areas are dropped, as the weights below could not be
    // normalised.
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0.0 || !std::isfinite(area))
        return;
    // Window y runs down: a clockwise triangle on screen has a positive area here.
    const bool clockwise = area > 0.0;
    // The triangle faces front when its direction on screen matches the state's winding, whichever
    // of the two that is. The result selects the stencil face and reference in Shade.
    const bool frontFacing = (target.state->winding == MTLWindingClockwise) == clockwise;
    // Multiplying the edge values by this makes them positive inside for either direction, so one
    // inside test serves both.
    const double sign = area > 0.0 ? 1.0 : -1.0;
    auto edge = [](const WindowVertex& p, const WindowVertex& q, double x, double y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    // An edge on which a centre lies counts for the triangle to its top or left only.
    auto owns = [sign](const WindowVertex& p, const WindowVertex& q) {
        // With the sign applied, edges run clockwise on screen: a left edge goes up (dy < 0) and a
        // top edge goes right. Two triangles on opposite sides of a shared edge run along it in
        // opposite directions, so just one owns it. Otherwise a pixel on the diagonal of a quad
        // would be shaded twice, and a stencil increment would count double.
        const double dx = (q.x - p.x) * sign, dy = (q.y - p.y) * sign;
        return dy < 0.0 || (dy == 0.0 && dx > 0.0);
    };
    // Each flag belongs to the edge opposite its vertex, the same pairing as wa, wb and wc in the
    // loop.
    const bool ownA = owns(b, c), ownB = owns(c, a), ownC = owns(a, b);
    const int64_t x0 = std::max<int64_t>(bounds.x0, int64_t(std::floor(std::min({a.x, b.x, c.x}))));
    // Rounding up gives an exclusive end: a largest x of 4.2 becomes 5, so pixel 4 is still
    // tested.
    const int64_t x1 = std::min<int64_t>(bounds.x1, int64_t(std::ceil(std::max({a.x, b.x, c.x}))));
    const int64_t y0 = std::max<int64_t>(bounds.y0, int64_t(std::floor(std::min({a.y, b.y, c.y}))));
    const int64_t y1 = std::min<int64_t>(bounds.y1, int64_t(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int64_t py = y0; py < y1; ++py)
        for (int64_t px = x0; px < x1; ++px)
        {
            const double cx = double(px) + 0.5, cy = double(py) + 0.5;
            const double wa = edge(b, c, cx, cy) * sign, wb = edge(c, a, cx, cy) * sign, wc = edge(a, b, cx, cy) * sign;
            if (wa < 0.0 || wb < 0.0 || wc < 0.0 || (wa == 0.0 && !ownA) || (wb == 0.0 && !ownB) || (wc == 0.0 && !ownC))
                continue;
            const double total = wa + wb + wc;
            // In the triangle (0,0), (4,0), (0,4), pixel 0,0 has its centre at 0.5, 0.5 and edge
            // values 12, 2 and 2, so the weights are 0.75, 0.125 and 0.125. They sum to 1, and the
            // interpolation is linear in window space.
            const double la = wa / total, lb = wb / total, lc = wc / total;
            double varying[4];
            for (int i = 0; i < 4; ++i)
                varying[i] = la * a.varying[i] + lb * b.varying[i] + lc * c.varying[i];
            const double z = la * a.z + lb * b.z + lc * c.z;
            target.Shade(px, py, z, varying, frontFacing);
        }
}

// The first colour attachment's level size, else the depth or stencil one's.
MTLSize TargetSize(const MTLRenderPassDescriptor& pass)
{
    // The first attachment with a texture decides the size. With no texture attached the size is
    // zero, the bounds come out empty and the draw ends there.
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        if (const MTLRenderPassColorAttachmentDescriptor* color = pass.colorAttachments(NSUInteger(i)))
            if (color->texture() != nullptr)
                return color->texture()->levelSize(color->level);
    if (pass.depthAttachment()->texture() != nullptr)
        return pass.depthAttachment()->texture()->levelSize(pass.depthAttachment()->level);
    if (pass.stencilAttachment()->texture() != nullptr)
        return pass.stencilAttachment()->texture()->levelSize(pass.stencilAttachment()->level);
    return MTLSize{};
}
}  // namespace

// The draw's state must hold the bindings as they were when it was recorded, since vertices,
// textures and masks are read from it now. The attachments are changed in place.
void RunInternalDraw(const MTLRenderPassDescriptor& pass, const MTLDrawRecord& draw)
{
    const MTLRenderPipelineState* pipeline = dynamic_cast<const MTLRenderPipelineState*>(draw.state.pipeline);
    const InternalProgram program = InternalProgramOf(pipeline);
    if (program == InternalProgram::kNone || draw.patches || draw.indirectBuffer != nullptr || draw.state.fillMode != MTLTriangleFillModeFill ||
        (draw.primitive != MTLPrimitiveTypeTriangle && draw.primitive != MTLPrimitiveTypeTriangleStrip))
        return;
    const MTLSize size = TargetSize(pass);
    const MTLRenderState& state = draw.state;
    MTLViewport viewport = state.viewport;
    // A draw without a viewport gets one that covers the whole target with depth 0 to 1.
    if (!state.viewportSet)
        viewport = MTLViewport{0.0, 0.0, double(size.width), double(size.height), 0.0, 1.0};
    PixelBounds bounds;
    // Taking the smaller and larger of both ends copes with a negative extent: origin y 256 with
    // height -256 still covers rows 0 to 256.
    bounds.x0 = std::max<int64_t>(0, int64_t(std::floor(std::min(viewport.originX, viewport.originX + viewport.width))));
    bounds.y0 = std::max<int64_t>(0, int64_t(std::floor(std::min(viewport.originY, viewport.originY + viewport.height))));
    bounds.x1 = std::min<int64_t>(int64_t(size.width), int64_t(std::ceil(std::max(viewport.originX, viewport.originX + viewport.width))));
    bounds.y1 = std::min<int64_t>(int64_t(size.height), int64_t(std::ceil(std::max(viewport.originY, viewport.originY + viewport.height))));
    if (state.scissorSet)
    {
        bounds.x0 = std::max<int64_t>(bounds.x0, int64_t(state.scissor.x));
        bounds.y0 = std::max<int64_t>(bounds.y0, int64_t(state.scissor.y));
        // The scissor can only shrink the bounds. On a target 256 wide, a scissor at x 200 with
        // width 100 ends at 300, and x1 stays 256.
        bounds.x1 = std::min<int64_t>(bounds.x1, int64_t(state.scissor.x + state.scissor.width));
        bounds.y1 = std::min<int64_t>(bounds.y1, int64_t(state.scissor.y + state.scissor.height));
    }
    if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1)
        return;

    // The vertex indices the draw reads, from its index buffer (bounds checked) or its range.
    std::vector<NSUInteger> indices;
    if (draw.indexed)
    {
        const size_t indexBytes = draw.indexType == MTLIndexTypeUInt32 ? 4 : 2;
        MTLBuffer* buffer = draw.indexBuffer;
        // Dividing the remaining bytes avoids multiplying count, which could overflow. A 64-byte
        // buffer at offset 4 has room for 30 two-byte indices; a count of 31 drops the whole draw.
        if (buffer == nullptr || draw.indexBufferOffset > buffer->length() || draw.count > (buffer->length() - draw.indexBufferOffset) / indexBytes)
            return;
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer->contents()) + draw.indexBufferOffset;
        indices.resize(draw.count);
        for (size_t i = 0; i < draw.count; ++i)
        {
            // Starts at zero because a 16-bit index fills just two of the four bytes; on a
            // little-endian machine these are the low ones.
            uint32_t value = 0;
            memcpy(&value, bytes + i * indexBytes, indexBytes);
            indices[i] = value;
        }
    }
    else
        for (NSUInteger i = 0; i < draw.count; ++i)
            indices.push_back(draw.vertexStart + i);

    // Both arrays run parallel to indices, by position rather than by vertex number, so an index
    // used twice is shaded twice.
    std::vector<WindowVertex> vertices(indices.size());
    std::vector<bool> valid(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        valid[i] = ShadeVertex(program, *pipeline, state, indices[i], viewport, vertices[i]);

    InternalDrawTarget target;
    target.program = program;
    target.pass = &pass;
    target.pipeline = pipeline;
    target.state = &state;
    const bool strip = draw.primitive == MTLPrimitiveTypeTriangleStrip;
    // Four strip indices make two triangles, and seven list indices also make two with the last
    // one ignored. The test for three keeps size() - 2 from wrapping on a shorter strip.
    const size_t triangles = strip ? (indices.size() >= 3 ? indices.size() - 2 : 0) : indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t)
    {
        // Triangle 1 of a list reads positions 3, 4, 5. In a strip it reads 1, 2, 3, which the
        // swap below turns into 1, 3, 2 so that it faces the same way as triangle 0.
        size_t i0 = strip ? t : 3 * t, i1 = i0 + 1, i2 = i0 + 2;
        // Every other triangle of a strip keeps the strip's winding.
        if (strip && (t & 1) != 0)
            std::swap(i1, i2);
        // One vertex that could not be shaded drops the whole triangle, as its entry in vertices
        // holds no window position.
        if (valid[i0] && valid[i1] && valid[i2])
            FillTriangle(target, vertices[i0], vertices[i1], vertices[i2], bounds);
    }
}
}  // namespace metalsw
