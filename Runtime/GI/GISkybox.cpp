/*
 * Fills six cube faces of linear RGBA floats with the environment light of the active render
 * settings. ProcessSkyboxForGI picks the source: a rendered skybox, the three trilight colours, or
 * one flat colour. The skybox is drawn face by face into a pooled target and read back. Both it
 * and the trilight colours go through ConvertGIEnvironmentFace, which writes each face at its own
 * offset in the shared output, while the flat colour is written directly.
 */
#include "Runtime/GI/GISkybox.h"
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/CameraRenderStateSaver.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kGISkyFaceCount = 6;
// Half-float RGBA as a graphics format, asked for as a render target (usage 3).
constexpr int32_t kGraphicsFormatRGBAHalf = 48;
constexpr int kRenderTargetUsage = 3;
constexpr int32_t kRTFormatARGBHalf = 2;
constexpr int kAmbientModeSkybox = 0;
constexpr int kAmbientModeTrilight = 1;
// The pass a six-pass skybox draws for each face, in face order: its passes are stored front
// (+Z), back, left, right, up, down.
constexpr int kSixPassFacePass[kGISkyFaceCount] = {2, 3, 4, 5, 0, 1};

float GILinear(float c)
{
    return ShaderPropertySheet::GammaToLinear(c);
}

Material* ResolveSkyboxMaterial(const RenderSettings& settings)
{
    // ID 0 means no skybox is assigned. An object that is not a Material also gives null, and the
    // caller then falls back to a flat colour.
    const int32_t id = settings.GetSkyboxMaterial().GetInstanceID();
    return id != 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(id)) : nullptr;
}

int ActiveSubShaderPassCount(Material& material)
{
    Shader* shader = material.GetShader();
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tessik::SubShader* subShader = model != nullptr ? model->GetActiveSubShader() : nullptr;
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

// Trilight: equator, equator, sky, ground, equator, equator, each through an 8-bit face.
void FillGITrilightFaces(const RenderSettings& settings, int n, float* output)
{
    const ColorRGBAf colors[kGISkyFaceCount] = {settings.GetAmbientEquatorColor(), settings.GetAmbientEquatorColor(), settings.GetAmbientSkyColor(),
                                                settings.GetAmbientGroundColor(),  settings.GetAmbientEquatorColor(), settings.GetAmbientEquatorColor()};
    OwnedImage image(n, n, kTexFormatARGB32);
    for (int face = 0; face < kGISkyFaceCount; ++face)
    {
        // One image is reused for all faces, so each colour has to be converted before the next
        // clear. The intensity passed on is 1: the ambient intensity does not scale trilight
        // colours.
        image.Clear(ConvertToColorRGBA(colors[face]), 3);
        ConvertGIEnvironmentFace(GIEnvironmentFace{output, 1.0f}, image, face, true);
    }
}

// The device's frame, begun here when none runs and ended again when this scope leaves.
class GISkyFrameScope
{
public:
    explicit GISkyFrameScope(GfxDevice& device) : m_Device(device), m_Begun(!device.IsInsideFrame())
    {
        if (m_Begun)
            device.BeginFrame();
    }
    ~GISkyFrameScope()
    {
        if (m_Begun)
            m_Device.EndFrame();
    }
    GISkyFrameScope(const GISkyFrameScope&) = delete;
    GISkyFrameScope& operator=(const GISkyFrameScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Begun;
};

// Returns false without writing output when the device state is not valid, no target is available
// or the sun's transform is not ready.
bool RenderGISkybox(const RenderSettings& settings, Material& material, int n, float* output)
{
    const float intensity = settings.GetAmbientIntensity();
    GfxDevice& device = GetGfxDevice();
    // Declared first so that it is destroyed last: a frame begun here ends after the saved state
    // is restored and the target released, on the early returns too.
    GISkyFrameScope frame(device);
    if (!device.IsValidState())
        return false;
    const bool halfFloat = GraphicsCaps::Instance().IsFormatSupported(kGraphicsFormatRGBAHalf, kRenderTargetUsage);
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* target = pool.GetTempBuffer(n, n, 2, halfFloat ? kRTFormatARGBHalf : kRTFormatARGB32, 0, 0, 1, 0);
    if (target == nullptr)
        return false;
    bool rendered = false;
    {
        // The inner block makes this saver put the camera state back before the target is
        // released.
        CameraRenderStateSaver saved;
        // The half-float target is read back as 32-bit floats, 16 bytes a texel, which is one of
        // the two layouts the conversion accepts.
        OwnedImage image(n, n, halfFloat ? kTexFormatARGBFloat : kTexFormatARGB32);
        RenderTexture::SetActive(target);
        const bool backface = device.GetUserBackfaceFlip();
        device.SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // 90 degrees at aspect 1 covers exactly one cube face, so the six views meet without gap
        // or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device.SetProjectionMatrix(projection);
        device.SetWorldMatrix(Matrix4x4f::identity);

        // Used when the settings name no sun. With one, the same local vector is turned by its
        // transform, giving the direction towards the light, as a light shines along its +Z.
        Vector3f direction(0.0f, 0.0f, -1.0f);
        bool sunReady = true;
        if (Light* sun = settings.GetSun())
        {
            Transform* transform = sun->GetGameObjectPtr() != nullptr ? sun->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
            if (transform == nullptr || transform->GetHierarchyNoSync() == nullptr)
            {
                WarningString("Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox.");
                sunReady = false;
            }
            else
                direction = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
        }
        if (sunReady)
        {
            BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
            // A w of 0 marks the vector as a direction and not a position.
            builtins.vectors[kBuiltinVecWorldSpaceLightPos0] = Vector4f(direction.x, direction.y, direction.z, 0.0f);
            builtins.vectors[kBuiltinVecMainLightColor0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            builtins.dirty = 1;

            // Tells the conversion whether the texels are already gamma encoded; linear ones are
            // encoded first, so that the intensity is applied to the same kind of value in both
            // cases.
            const bool gamma = target->GetSRGB() || GetActiveColorSpace() != kLinearColorSpace;
            // Exactly six passes in the active subshader are taken as one pass per face. With any
            // other count, -1 is passed instead of a pass index.
            const bool sixPass = ActiveSubShaderPassCount(material) == kGISkyFaceCount;
            const bool flip = GraphicsCaps::Instance().usesBottomLeftTextureOrigin;
            ShaderContext& context = GetGlobalShaderContext();
            for (int face = 0; face < kGISkyFaceCount; ++face)
            {
                device.SetViewMatrix(CubeFaceRotation(face));
                device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
                DrawSkyboxMaterialPasses(material, context, sixPass ? kSixPassFacePass[face] : -1);
                device.ReadPixels(&image, 0, 0, n, n, 0, 0);
                // On devices with a bottom-left texture origin the rows are reversed, so that
                // output has the same row order everywhere.
                if (flip)
                    image.FlipVertical();
                ConvertGIEnvironmentFace(GIEnvironmentFace{output, intensity}, image, face, gamma);
            }
            rendered = true;
        }
        device.SetUserBackfaceMode(backface);
    }
    pool.ReleaseTempBuffer(target);
    return rendered;
}
}

// Writes 6 x n x n texels of 4 floats, so n = 64 needs room for 98304 floats. Alpha is copied from
// the colour without conversion, whereas converted faces get 1.
void FillGIEnvironmentColor(const ColorRGBAf& color, int n, float* output)
{
    const float texel[4] = {GILinear(color.r), GILinear(color.g), GILinear(color.b), color.a};
    const size_t count = size_t(kGISkyFaceCount) * size_t(n) * size_t(n);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(output + i * 4, texel, sizeof(texel));
}

// An image of another format or without pixels leaves the face's part of output unwritten.
void ConvertGIEnvironmentFace(const GIEnvironmentFace& face, const ImageView& image, int faceIndex, bool gamma)
{
    const int32_t format = image.GetFormat();
    if ((format != kTexFormatARGB32 && format != kTexFormatARGBFloat) || !image.IsValid())
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    // Faces are packed one after another by the image's size, so every face must have the same
    // size: with 64 x 64 texels face 2 starts at float 32768.
    float* out = face.output + size_t(faceIndex) * size_t(width) * size_t(height) * 4;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = image.GetRow(y);
        for (int x = 0; x < width; ++x, out += 4)
        {
            // A, R, G, B in either format.
            float argb[4];
            if (format == kTexFormatARGB32)
                for (int c = 0; c < 4; ++c)
                    argb[c] = float(row[x * 4 + c]) / 255.0f;
            else
                std::memcpy(argb, row + size_t(x) * 16, sizeof(argb));
            for (int c = 0; c < 3; ++c)
            {
                // The intensity multiplies the gamma-encoded value, before the step to linear. A
                // byte of 128 is 0.502 and becomes about 0.22 at intensity 1; at intensity 2 it is
                // 1.004 before that step and ends near 1, far more than double.
                const float value = gamma ? argb[c + 1] : ShaderPropertySheet::LinearToGamma(argb[c + 1]);
                out[c] = GILinear(face.intensity * value);
            }
            out[3] = 1.0f;
        }
    }
}

// False means that output holds no usable environment; the colour paths need no graphics device
// and return true.
bool ProcessSkyboxForGI(int n, float* output)
{
    if (output == nullptr)
        return false;
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
    {
        // Without settings the environment is black with alpha 0, and this still counts as a
        // result.
        FillGIEnvironmentColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), n, output);
        return true;
    }
    Material* sky = ResolveSkyboxMaterial(*settings);
    if (settings->GetAmbientMode() == kAmbientModeSkybox && sky != nullptr)
    {
        if (!IsGfxDevice())
            return false;
        return RenderGISkybox(*settings, *sky, n, output);
    }
    if (settings->GetAmbientMode() == kAmbientModeTrilight)
    {
        FillGITrilightFaces(*settings, n, output);
        return true;
    }
    // Reached for the remaining ambient modes, and for skybox mode when no material was found.
    FillGIEnvironmentColor(settings->GetAmbientSkyColor(), n, output);
    return true;
}
