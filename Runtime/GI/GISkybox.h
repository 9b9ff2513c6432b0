#pragma once
// The environment that realtime GI lights a scene with, as a small cube of linear float texels:
// six n x n faces (+X, -X, +Y, -Y, +Z, -Z), rows of n texels of (r, g, b, a), face after face, so
// 96 n² bytes. The ambient mode of the render settings decides the content: a skybox material is
// rendered into each face and read back, trilight ambient gives each face one of its three
// colours, and anything else the ambient sky colour. Main thread, with the graphics device.
#include "Runtime/Math/Color.h"

class ImageView;

// Where a converted face goes and the intensity its texels are scaled by (in gamma space).
struct GIEnvironmentFace
{
    float* output;
    float intensity;
};

// Fills output (6 n² texels) from the active render settings. False for a null output, without a
// device, without a temporary render texture, or when the sun's transform hierarchy is not made
// yet (with a warning; the output is then incomplete).
bool ProcessSkyboxForGI(int n, float* output);
// Every one of the 6 n² texels: the colour's r, g and b made linear, its alpha as it is.
void FillGIEnvironmentColor(const ColorRGBAf& color, int n, float* output);
// One read-back face (an n x n image of format 5, 8-bit ARGB, or 6, float ARGB; any other format
// writes nothing) into face faceIndex of the output: each channel times the intensity made
// linear, read as gamma values when gamma is set and as linear values otherwise; alpha 1.
void ConvertGIEnvironmentFace(const GIEnvironmentFace& face, const ImageView& image, int faceIndex, bool gamma);
