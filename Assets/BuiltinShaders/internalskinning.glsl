#version 310 es
// Skins vertices on the GPU: each invocation blends its vertex's bone matrices by their weights
// and writes the position (and, where the kernel has them, the normal and the tangent) it gives.
// A vertex is 3 floats of position, then 3 of normal and 4 of tangent when the kernel has them;
// the skin data of a vertex is its weights, then its bone indices (one index alone for one bone).
layout(local_size_x = 64) in;

layout(std140, binding = 0) uniform SkinParams { uint g_VertCount; };
layout(std430, binding = 0) readonly buffer g_mBones { mat4 bones[]; };
layout(std430, binding = 1) readonly buffer g_SourceVBO { float sourceVerts[]; };
layout(std430, binding = 2) readonly buffer g_SourceSkin { uint sourceSkin[]; };
layout(std430, binding = 3) writeonly buffer g_MeshVertsOut { float outVerts[]; };

#define VERTEX_FLOATS (3 + 3 * SKIN_NORMALS + 4 * SKIN_TANGENTS)

void main()
{
    uint v = gl_GlobalInvocationID.x;
    if (v >= g_VertCount)
        return;
#if SKIN_BONES == 1
    mat4 m = bones[sourceSkin[v]];
#else
    uint skin = v * uint(2 * SKIN_BONES);
    mat4 m = bones[sourceSkin[skin + uint(SKIN_BONES)]] * uintBitsToFloat(sourceSkin[skin]);
    for (uint i = 1u; i < uint(SKIN_BONES); ++i)
        m += bones[sourceSkin[skin + uint(SKIN_BONES) + i]] * uintBitsToFloat(sourceSkin[skin + i]);
#endif
    uint at = v * uint(VERTEX_FLOATS);
    vec4 position = m * vec4(sourceVerts[at], sourceVerts[at + 1u], sourceVerts[at + 2u], 1.0);
    outVerts[at] = position.x;
    outVerts[at + 1u] = position.y;
    outVerts[at + 2u] = position.z;
    at += 3u;
#if SKIN_NORMALS
    vec3 normal = mat3(m) * vec3(sourceVerts[at], sourceVerts[at + 1u], sourceVerts[at + 2u]);
    outVerts[at] = normal.x;
    outVerts[at + 1u] = normal.y;
    outVerts[at + 2u] = normal.z;
    at += 3u;
#endif
#if SKIN_TANGENTS
    vec3 tangent = mat3(m) * vec3(sourceVerts[at], sourceVerts[at + 1u], sourceVerts[at + 2u]);
    outVerts[at] = tangent.x;
    outVerts[at + 1u] = tangent.y;
    outVerts[at + 2u] = tangent.z;
    outVerts[at + 3u] = sourceVerts[at + 3u];
#endif
}
