#pragma once
// Triangle strips as triangle lists: triangle i of a strip is indices i, i + 1, i + 2, written
// with its first two indices exchanged when i is odd so every triangle keeps the first one's
// winding; triangles with two equal indices are the strip's joints and give nothing. Pure
// functions over the caller's arrays, any thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

// The strip's non-degenerate triangles; 0 for fewer than 3 indices.
size_t CountStripTriangles(const uint16_t* indices, size_t count);
size_t CountStripTriangles(const uint32_t* indices, size_t count);
// Writes 3 x CountStripTriangles indices to destination.
void ConvertStripToTriangles(const uint16_t* indices, size_t count, uint32_t* destination);
void ConvertStripToTriangles(const uint32_t* indices, size_t count, uint32_t* destination);
// Appends the triangles after what output already holds.
void AppendStripAsTriangles(const uint16_t* indices, size_t count, dynamic_array<uint32_t>& output);
void AppendStripAsTriangles(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& output);
