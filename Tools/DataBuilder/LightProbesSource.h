#pragma once
// The light probes of a ".lightprobes" source: a box grid of probes,
//   {"grid": {"min": [x, y, z], "max": [x, y, z], "counts": [nx, ny, nz]}, "ambient": [[r, g, b], ...]}
// or "coefficients" (27 floats a probe) in place of "ambient", one entry per probe, x fastest,
// then y, then z. The builder bakes what the player's walk reads: every grid cell cut into six
// tetrahedra around its minimum-to-maximum diagonal, one outer cell per hull triangle (its vertices
// ordered so that (h2 - h0) x (h1 - h0) points out, its matrix giving the coefficients in t of
// det(H1 - H0, H2 - H0, p - H0) = 0 with Hi = hi + t ri, divided by the t^3 term for a cubic cell
// or kept as they are for a quadratic one), each hull probe's ray the normalized sum of the outward
// normals of the box faces it lies on, the neighbours of every cell, default occlusion. Main
// thread; the fields need the engine started (ClassLayouts).
#include <cstdint>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ClassLayouts;
struct LightProbeData;

// The most probes a source may hold: its cells take about 500 bytes a probe.
constexpr int64_t kMaxLightProbeSourceProbes = 65536;

// Reads the description and fills the geometry and one value per probe. False with error (which
// says what is wrong, without the source's name) for anything but a grid of at least 2 probes an
// axis, min below max on every axis, finite numbers and one entry per probe.
bool MakeLightProbes(const JSONValue& description, LightProbeData& data, dynamic_array<SphericalHarmonicsL2>& coefficients,
                     core::string& error);

// The stored fields of the LightProbes asset the description makes, written by the class's own
// transfer, named name.
bool MakeLightProbesFields(const JSONValue& description, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                           core::string& error);
