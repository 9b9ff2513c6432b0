#pragma once
#include "Runtime/Utilities/CoreString.h"

// The shader runtime's start-up: one init and cleanup node (order -1, before the property names)
// builds the keyword registry and then the tag table, and tears them down in the same order. The
// active render pipeline's name lives beside it in a node of its own; empty until a pipeline is
// set. Main thread.
core::string& GetActiveRenderPipelineName();
