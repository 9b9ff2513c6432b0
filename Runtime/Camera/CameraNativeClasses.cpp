/*
 * Pairs class numbers with native classes in a constant array and hands that array to a table
 * object. Both have static storage and internal linkage, so the table is constructed without a
 * call from any function here.
 */
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kCameraClasses[] = {
    ZELKO_NATIVE_CLASS(20, Camera),
    ZELKO_NATIVE_CLASS(108, Light),
    ZELKO_NATIVE_CLASS(133, GUIElement),
    ZELKO_NATIVE_CLASS(131, GUITexture),
    ZELKO_NATIVE_CLASS(92, GUILayer),
    ZELKO_NATIVE_CLASS(124, FlareLayer),
    ZELKO_NATIVE_CLASS(30, GraphicsSettings),
    ZELKO_NATIVE_CLASS(104, RenderSettings),
    ZELKO_NATIVE_CLASS(157, LightmapSettings),
    ZELKO_NATIVE_CLASS(258, LightProbes),
    ZELKO_NATIVE_CLASS(215, ReflectionProbe),
};
// Built from the array above, which must stay defined first. The entries are not in numeric order:
// 133 stands before 131.
const NativeClassTable s_CameraClassTable(kCameraClasses);
}
