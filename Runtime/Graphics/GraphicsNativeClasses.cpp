/*
 * Pairs the graphics classes with their numeric class identifiers in one constant array and wraps
 * that array in a static table object. A class is added by including its header and giving it one
 * entry in the array.
 */
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kGraphicsClasses[] = {
    ZELKO_NATIVE_CLASS(28, Texture2D),
    ZELKO_NATIVE_CLASS(27, Texture),
    ZELKO_NATIVE_CLASS(84, RenderTexture),
    ZELKO_NATIVE_CLASS(1480428607, LowerResBlitTexture),
    ZELKO_NATIVE_CLASS(89, Cubemap),
    ZELKO_NATIVE_CLASS(117, Texture3D),
    ZELKO_NATIVE_CLASS(187, Texture2DArray),
    ZELKO_NATIVE_CLASS(47, QualitySettings),
    ZELKO_NATIVE_CLASS(25, Renderer),
    ZELKO_NATIVE_CLASS(33, MeshFilter),
    ZELKO_NATIVE_CLASS(23, MeshRenderer),
    ZELKO_NATIVE_CLASS(43, Mesh),
    ZELKO_NATIVE_CLASS(137, SkinnedMeshRenderer),
    ZELKO_NATIVE_CLASS(96, TrailRenderer),
};
// The array has static storage and is defined above the table in the same file, so its entries are
// ready when the table is constructed and stay valid for the whole run.
const NativeClassTable s_GraphicsClassTable(kGraphicsClasses);
}
