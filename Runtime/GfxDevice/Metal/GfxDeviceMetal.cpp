#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Utilities/RunBeforeMain.h"

GfxDevice* CreateGfxDeviceMetal()
{
    return nullptr;
}

namespace
{
// The device setup reaches the Metal device through the driver table, never through this header.
const RunBeforeMain s_MetalDriverRegistration([] {
    GfxDriver driver;
    driver.apiName = "Metal";
    driver.built = kGfxDeviceMetalBuilt;
    driver.createDevice = [](int) { return CreateGfxDeviceMetal(); };
    RegisterGfxDriver(kGfxDriverMetal, driver);
});
}
