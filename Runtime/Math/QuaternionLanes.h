#pragma once
// The rotation product of quaternions stored (x, y, z, w), four lanes at once, for the callers that
// multiply rotations by the thousand (the scripts' value type). Each lane takes the scalar form's
// steps on the same operands, so the results are the same bits as
//   x = ((lw rx + lx rw) + ly rz) - lz ry,  y and z likewise,  w = ((lw rw - lx rx) - ly ry) - lz rz
// (the tree builds without contraction). Plain values: any thread. Kept apart from Quaternion.h
// so that the files which only need the quaternion type do not compile it.
#include <cstring>

inline void MultiplyQuaternionLanes(const float* a, const float* b, float* out)
{
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes l, r;
    std::memcpy(&l, a, sizeof(l));
    std::memcpy(&r, b, sizeof(r));
    // The lanes run (w, x, y, z): w, the one lane that subtracts where the others add, comes
    // first, so one move takes its difference over the sums.
    const Lanes first = __builtin_shufflevector(l, l, 3, 3, 3, 3) * __builtin_shufflevector(r, r, 3, 0, 1, 2);
    const Lanes second = __builtin_shufflevector(l, l, 0, 0, 1, 2) * __builtin_shufflevector(r, r, 0, 3, 3, 3);
    const Lanes third = __builtin_shufflevector(l, l, 1, 1, 2, 0) * __builtin_shufflevector(r, r, 1, 2, 0, 1);
    const Lanes fourth = __builtin_shufflevector(l, l, 2, 2, 0, 1) * __builtin_shufflevector(r, r, 2, 1, 2, 0);
    const Lanes two = __builtin_shufflevector(first + second, first - second, 4, 1, 2, 3);
    const Lanes three = __builtin_shufflevector(two + third, two - third, 4, 1, 2, 3);
    const Lanes wxyz = three - fourth;
    const Lanes xyzw = __builtin_shufflevector(wxyz, wxyz, 1, 2, 3, 0);
    std::memcpy(out, &xyzw, sizeof(xyzw));
}
