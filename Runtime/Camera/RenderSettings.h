#pragma once
// A scene's render settings (manager-table slot 24): fog, ambient light and the final ambient
// probe computed from it, halo and flare strengths, the default spot cookie, the skybox material,
// the default reflection and the sun. Whenever the active scene changes (and after a plain load
// of the one in slot 24) ApplySettings pushes them into the global shader state; the forward
// set-up writes the ambient vectors through SetupAmbient. The class start makes the light manager
// and the probe, proxy-volume, custom-render-texture and upload managers; graphics start makes
// the built-in textures. Main thread only.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"

class Cubemap;
class Light;
class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kClassVersion = 9;
    static constexpr float kDefaultHaloStrength = 0.5f;
    static constexpr float kDefaultFlareStrength = 1.0f;
    static constexpr float kDefaultFlareFadeSpeed = 3.0f;
    enum AmbientMode : int32_t
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4
    };
    enum FogMode : int32_t
    {
        kFogLinear = 1,
        kFogExponential = 2,
        kFogExponentialSquared = 3
    };

    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Pushes everything into the global shader state (textures, light defaults, final ambient
    // probe, fog, halo texture, the lights' halos and flares, default reflection, indirect
    // specular colour).
    void ApplySettings();
    void ApplyFog();
    void ApplyHaloTexture();
    // 0 halos and flares, 1 halos only, 2 flares only, for every listed light.
    void UpdateLightHalosAndFlares(int kind);
    void ComputeFinalAmbientProbe();
    void ComputeIndirectSpecularColor();
    // The device's built-in ambient vectors, marked changed.
    void SetupAmbient() const;
    ColorRGBAf GetLegacyAmbient() const;

    bool GetUseFog() const { return m_Fog != 0; }
    void SetUseFog(bool fog);
    int32_t GetFogMode() const { return m_FogMode; }
    void SetFogMode(int32_t mode) { m_FogMode = mode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFog(float start, float end)
    {
        m_LinearFogStart = start;
        m_LinearFogEnd = end;
    }

    int32_t GetAmbientMode() const { return m_AmbientMode; }
    void SetAmbientMode(int32_t mode) { m_AmbientMode = mode; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    void SetAmbientColors(const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground);
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    bool GetUseRadianceAmbientProbe() const { return m_UseRadianceAmbientProbe != 0; }
    void SetUseRadianceAmbientProbe(bool on) { m_UseRadianceAmbientProbe = on ? 1 : 0; }
    const ColorRGBAf& GetSubtractiveShadowColor() const { return m_SubtractiveShadowColor; }

    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }
    // The default spot cookie, or null.
    Texture2D* GetSpotCookie() const;
    PPtr<Texture2D> GetSpotCookieReference() const { return m_SpotCookie; }
    PPtr<Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(PPtr<Material> material) { m_SkyboxMaterial = material; }

    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int32_t GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    void SetDefaultReflectionResolution(int32_t resolution) { m_DefaultReflectionResolution = resolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    void SetReflectionBounces(int32_t bounces) { m_ReflectionBounces = bounces; }
    PPtr<Cubemap> GetCustomReflection() const { return m_CustomReflection; }
    void SetCustomReflection(PPtr<Cubemap> cubemap) { m_CustomReflection = cubemap; }
    PPtr<Cubemap> GetGeneratedSkyboxReflection() const { return m_GeneratedSkyboxReflection; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }

    // The Light of m_Sun, else the brightest directional light of the light manager, else null.
    Light* GetSun() const;
    void SetSun(PPtr<Light> sun) { m_Sun = sun; }

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The values Reset writes, but the spot cookie (which Reset looks up).
    void SetResetValues();

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    ColorRGBAf m_SubtractiveShadowColor;
    SphericalHarmonicsL2 m_FinalAmbientProbe;
    uint8_t m_UseRadianceAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    uint8_t m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

// The render settings of the active scene (slot 24), or null when the slot is empty.
RenderSettings* GetRenderSettings();

// 1 - exp(-(density * distance)^2).
float ComputeExp2FogFactor(float density, float distance);

// The power of two nearest to a stored reflection resolution, within 16..2048 (a tie goes up).
int32_t RoundReflectionResolution(int32_t resolution);
