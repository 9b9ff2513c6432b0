/*
 * Holds one lazily created instance of each null provider and hands it out by reference. The first
 * call to a getter creates its object, and later calls return the same one.
 */
#include "Runtime/XR/XRDefaultProviders.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
LazyStaticObject<DefaultXRCameraProvider> s_CameraProvider(kMemVR, "XR", "DefaultXRCameraProvider");
LazyStaticObject<DefaultXRExampleProvider> s_ExampleProvider(kMemVR, "XR", "DefaultXRExampleProvider");
LazyStaticObject<DefaultXRInputProvider> s_InputProvider(kMemVR, "XR", "DefaultXRInputProvider");
}

DefaultXRCameraProvider& GetDefaultXRCameraProvider() { return s_CameraProvider.GetOrCreate(); }
DefaultXRExampleProvider& GetDefaultXRExampleProvider() { return s_ExampleProvider.GetOrCreate(); }
DefaultXRInputProvider& GetDefaultXRInputProvider() { return s_InputProvider.GetOrCreate(); }
