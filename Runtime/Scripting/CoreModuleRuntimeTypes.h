#pragma once

struct ModuleDescriptor;

// The core module's requirement pairs, read by module registration and the component rules.
// Main thread.
const ModuleDescriptor& GetCoreModuleRuntimeTypes();
