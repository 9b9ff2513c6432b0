#pragma once
// The lighting data a camera keeps between renders (the lights' per-camera state). The lighting
// passes that fill it do not exist yet: a camera has none, and releasing it does nothing.
// Main thread only.
class Camera;

void ReleaseCameraLightingData(Camera& camera);
