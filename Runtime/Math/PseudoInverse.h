#pragma once
#include "Runtime/Math/Vector4.h"

// Moore-Penrose pseudo-inverse of a 3×3 matrix through a fixed-work singular value decomposition;
// singular values below 0.000001 are dropped, so degenerate scales give a usable result instead of
// infinities. Columns in and out; the fourth element of each column is ignored / meaningless.
// A pure function: any thread.
void PseudoInverse3x3(const Vector4f columns[3], Vector4f outColumns[3]);
