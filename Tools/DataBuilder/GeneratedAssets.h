#pragma once
// The assets the builder makes from small readable descriptions or takes from files: images
// (drawn shapes, pixel-grid icons, PNG files), simple meshes, synthesized sounds and the font's
// bytes. Images are stored as textures (WriteTextureFields), meshes as meshes (MeshSource.h) and
// sounds as audio clips (SoundSource.h); font faces become dynamic fonts. Every function checks
// its input and returns false with error instead of making something partial or unbounded. Any thread; no shared state.
#include <cstdint>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Pixels in rows from the top, four bytes each (red, green, blue, alpha).
struct GeneratedImage
{
    static constexpr int kMaxSide = 4096;
    int width = 0;
    int height = 0;
    // Sampled past its edges as repeats of itself (a surface that tiles) rather than clamped.
    bool repeat = false;
    dynamic_array<uint8_t> rgba{kMemTempAlloc};
};

// {"kind": "solid" | "gradient" | "roundedRectangle" | "circle" | "star" | "spinner" | "icon",
// "width", "height", ...}: colours are [r, g, b, a] from 0 to 1 ("color", "background"); a
// gradient goes "from" "to" along "direction" ("vertical" top to bottom, or "horizontal"); a
// rounded rectangle has "radius" in pixels and, drawn as a frame only, a "border" width; a star
// "points" and "inner" (the inner radius as a part of the outer); a spinner "points" spokes, of
// which spoke "lit" (0 straight up, counting clockwise) is brightest and those behind it fade;
// an icon is "rows" of characters, each a key of "palette" (" " is transparent), drawn "scale"
// pixels per character. Shapes are drawn with one pixel of smoothing at their edges. Any kind
// may add "wrap": "clamp" (the default) or "repeat", for a surface whose material tiles it.
bool MakeImage(const JSONValue& description, GeneratedImage& out, core::string& error);
// A PNG file decoded to the form above.
bool DecodePngImage(const uint8_t* data, size_t size, GeneratedImage& out, core::string& error);

// The image of a texture source file: the pixels of a ".png" file, or the drawing a ".texture"
// description makes. A texture the data stores holds at most kMaxStoredPixels pixels, so that no
// source makes the data (or the builder's own form of it) grow without bound.
constexpr int kMaxStoredPixels = 512 * 512;
bool MakeTextureImage(const char* extension, const core::string& bytes, GeneratedImage& out, core::string& error);
// The stored fields of a Texture2D that holds the image: 32-bit RGBA, one level, one image,
// clamped (or repeated, as the image asks) and bilinear, rows from the bottom as textures keep them. Given a resource file
// (ResourceFile.h), pixels of more than kMaxInlineTextureBytes go into it and "m_StreamData"
// names their range (false, with error, when the file would grow too large); otherwise they are
// stored inline.
constexpr uint64_t kMaxInlineTextureBytes = 64 * 1024;
struct TextureResourceSink
{
    const core::string* resourceFile = nullptr;
    dynamic_array<uint8_t>* resource = nullptr;
};
bool WriteTextureFields(const GeneratedImage& image, JSONValue& fields, JSONAllocator& allocator, const TextureResourceSink& sink,
                        core::string& error);
void WriteTextureFields(const GeneratedImage& image, JSONValue& fields, JSONAllocator& allocator);

struct GeneratedMesh
{
    dynamic_array<float> positions{kMemTempAlloc}; // x, y, z per vertex
    dynamic_array<float> normals{kMemTempAlloc};
    dynamic_array<float> uvs{kMemTempAlloc}; // u, v per vertex
    dynamic_array<uint32_t> indices{kMemTempAlloc}; // triangles, counter-clockwise seen from outside
    // One colour for every vertex ("color": [r, g, b, a], each 0-1) when the description gives one.
    bool hasColor = false;
    float color[4] = {1, 1, 1, 1};
    // How many index ranges the triangles are cut into, in order ("subMeshes", 1 unless given).
    int subMeshes = 1;
};

// {"kind": "box", "size": [x, y, z]} | {"kind": "sphere", "radius", "segments", "rings"} |
// {"kind": "capsule", "radius", "height", "segments", "rings"} | {"kind": "plane", "size": [x, z],
// "cells"} | {"kind": "icosahedron"} | {"kind": "icosphere", "subdivisions" (0-4, 1 unless given)} |
// {"kind": "pyramid"}; centred on the origin, the capsule and the plane along y. The icosahedron
// and icosphere hold the unit sphere (a light's volume at its range); the pyramid has its apex at
// the origin and its base at z = 1 from (-1, -1) to (1, 1) (a spot light's volume). A box may add
// "uvs": "size" (texture coordinates in units along each face, u along a side face's horizontal
// edge and v upwards) instead of "face" (0 to 1 across every face). Any kind may add "color"
// ([r, g, b, a], each 0-1) and "subMeshes" (1-32, no more than the triangles).
bool MakeMesh(const JSONValue& description, GeneratedMesh& out, core::string& error);

// Mono 16-bit PCM.
struct GeneratedSound
{
    int rate = 44100;
    dynamic_array<int16_t> samples{kMemTempAlloc};
};

// {"kind": "tone", "frequency", "wave": "sine" | "square" | "triangle"} |
// {"kind": "noise", "seed"} | {"kind": "sweep", "from", "to"}, each with "duration" (seconds,
// at most 30), "volume" (0 to 1), "attack" and "release" (seconds of fade in and out) and "rate";
// or {"kind": "music", "tempo" (beats a minute), "beats" (the loop's length, at most 30 s),
// "instruments": {name: {"wave", "attack", "decay", "sustain", "release", "level"}}, "notes":
// [[instrument, first beat, beats held, pitch (MIDI number or "A4")], ...], "volume", "rate"},
// whose every note fades in and out inside the loop and whose sum stays under full scale. Every
// wave keeps only partials below 15 kHz (and 0.45 of the rate): squares and triangles are summed
// from their partials, noise is low-passed, and every wave starts at 0.
bool MakeSound(const JSONValue& description, GeneratedSound& out, core::string& error);

// The folder font faces are read from: the environment's ZELKO_FONT_FACE_FOLDER when it is set and
// not empty (a build with faces of its own), the system's fonts package otherwise.
core::string FontFaceFolder();

// The bytes of a TrueType face of the face folder ("LiberationSans-Regular" is "<folder>/
// LiberationSans-Regular.ttf"); the name is a face, never a path.
bool ReadFontFace(const char* face, dynamic_array<uint8_t>& out, core::string& error);
