#pragma once

struct ModuleDescriptor;

// The core module's requirement pairs, read by module registration. The pairs name component
// classes, so the list stays empty until those classes have type records.
const ModuleDescriptor& GetCoreModuleRuntimeTypes();
