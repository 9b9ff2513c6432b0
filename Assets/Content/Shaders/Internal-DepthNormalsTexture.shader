{
    "name": "Hidden/Internal-DepthNormalsTexture",
    "properties": [],
    "subShaders": [
        {
            "tags": {
                "RenderType": "Opaque"
            },
            "passes": [
                {
                    "name": "DEPTHNORMALS",
                    "program": "Internal-DepthNormalsTexture.glsl"
                }
            ]
        }
    ]
}
