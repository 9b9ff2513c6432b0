#include "Runtime/GI/RendererScene.h"

RendererScene& GetRendererScene()
{
    static RendererScene s_Scene;
    return s_Scene;
}
