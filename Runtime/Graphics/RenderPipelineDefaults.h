#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class Material;

// The defaults a render-pipeline asset gives the engine: the materials its managed class hands out
// by kind. The asset is found by the rendering layer, which installs the lookup (the graphics
// settings live above this layer); without a lookup or an asset each answer is the one for "no
// pipeline". Main thread.

enum RenderPipelineMaterialKind
{
    kRenderPipelineDefaultMaterial = 0,
    kRenderPipelineDefaultParticleMaterial = 1,
    kRenderPipelineDefaultLineMaterial = 2,
    kRenderPipelineDefaultTerrainMaterial = 3,
    kRenderPipelineDefaultUIMaterial = 4,
    kRenderPipelineDefaultUIOverdrawMaterial = 5,
    kRenderPipelineDefaultUIETC1SupportedMaterial = 6,
    kRenderPipelineDefault2DMaterial = 7,
    kRenderPipelineMaterialKindCount = 8
};

// The pipeline asset's managed object, null when none is set or loaded.
typedef ScriptingObjectPtr (*RenderPipelineAssetLookup)();
void SetRenderPipelineAssetLookup(RenderPipelineAssetLookup lookup);

// The material the asset's method of that kind returns ("GetDefaultMaterial" for kind 0 ...); null
// for a kind outside 0 to 7 (nothing is invoked), without an asset, without such a method or
// without a result (callers fall back to their own).
Material* GetRenderPipelineDefaultMaterial(int kind);
// Kind 0: the engine's default-material getter asks this one.
Material* GetRenderPipelineDefaultMaterial();
