#pragma once

class Material;

// The defaults a render-pipeline asset gives the engine. This engine has no render-pipeline asset,
// so each answer is the one for "no pipeline". Main thread.

// The pipeline's default material; null without a pipeline (callers fall back to their own).
Material* GetRenderPipelineDefaultMaterial();
