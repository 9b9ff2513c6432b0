#pragma once
// A selection pad's display of the level's rating. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Material;
}

// Shows one of three rating materials on its renderer (other ratings: the default material).
struct RatingDisplay : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* ratingMaterials; // ratings 1, 2, 3
    ZelkoEngine::Material* defaultMaterial;
    void ShowRating(int32_t rating);
    void Hide();
    ZELKO_MANAGED_CLASS();
};
