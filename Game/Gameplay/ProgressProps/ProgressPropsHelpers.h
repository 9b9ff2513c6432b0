#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

using namespace ZelkoEngine;

namespace ProgressPropsHelpers
{
using Gameplay::Required;
}
