#pragma once
// Whether a scriptable render pipeline takes the cameras over from the built-in loops. No
// pipeline hand-off exists in this system yet (and no custom pipeline is in the data), so the
// built-in loops always run. Main thread.
bool IsScriptableRenderPipelineActive();
