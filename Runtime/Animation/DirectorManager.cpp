#include "Runtime/Animation/DirectorManager.h"

DirectorManager& GetDirectorManager()
{
    static DirectorManager s_Manager;
    return s_Manager;
}
