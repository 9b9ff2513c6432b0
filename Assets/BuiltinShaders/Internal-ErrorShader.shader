{
    "name": "Hidden/InternalErrorShader",
    "subShaders": [
        {
            "passes": [
                {
                    "zTest": 4,
                    "zWrite": 1,
                    "cull": 2,
                    "lighting": false,
                    "program": "Internal-ErrorShader.glsl"
                }
            ]
        }
    ]
}
