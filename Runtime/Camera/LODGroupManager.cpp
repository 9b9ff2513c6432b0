#include "Runtime/Camera/LODGroupManager.h"

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager manager;
    return manager;
}
