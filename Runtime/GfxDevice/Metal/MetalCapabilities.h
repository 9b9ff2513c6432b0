#pragma once

namespace metalsw
{
class MTLDevice;
}
struct GraphicsCaps;

// Fills the capabilities from the Metal device's feature sets, sample counts, protocol methods and
// name, and from the OS version and memory the shell gives (MetalShellProvider); fields it does not
// name keep their values. Prints "Initializing Metal device caps: <name>". Before the device object
// exists, on the thread that creates it.
void InitMetalCaps(GraphicsCaps& caps, metalsw::MTLDevice* device);
