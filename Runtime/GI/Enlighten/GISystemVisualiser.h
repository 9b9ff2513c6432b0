#pragma once
// A debugging aid: after each camera has rendered it shows one realtime-GI texture of one system
// (the kinds of the system textures) and outlines its renderer, optionally stepping through the
// systems of the active scene at a fixed interval. One instance lives from engine initialisation
// to shutdown; nothing in the engine sets its renderer or turns stepping on, so with its defaults
// it shows nothing. Main thread (the camera render path).
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

class Camera;
class Texture2D;

class GISystemVisualiser
{
public:
    GISystemVisualiser() = default;
    ~GISystemVisualiser();
    GISystemVisualiser(const GISystemVisualiser&) = delete;
    GISystemVisualiser& operator=(const GISystemVisualiser&) = delete;

    // The per-camera step: while the game plays and the realtime GI manager exists, steps when due,
    // brings the shown texture up to its version and draws it over the frame with the renderer's
    // bounds (the GI debug views), the camera's device state given back.
    void OnCameraRendered();
    // Moves by step entries (wrapping) in the candidates: the active mapping's renderer records,
    // one per system (its first).
    void StepSystem(int32_t step);

    int32_t rendererInstanceID = 0;
    int32_t textureKind = 3;
    Hash128 systemHash;
    Hash128 shownVersion;
    Texture2D* shownTexture = nullptr;
    int32_t filterMode = 0;
    uint8_t stepping = 0;
    uint8_t paused = 0;
    int32_t currentIndex = 0;
    float interval = 2.0f;
    double nextStepTime = 0.0;
    // The clock the steps follow (seconds); the time since start-up unless a test sets one.
    double (*clock)() = nullptr;

private:
    // The held texture's ID: a texture destroyed elsewhere is not destroyed again.
    int32_t m_ShownTextureID = 0;
};

GISystemVisualiser* GetGISystemVisualiser();
bool HasGISystemVisualiser();
void CreateGISystemVisualiser();
void DestroyGISystemVisualiser();
