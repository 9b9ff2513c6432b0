{
    "name": "Hidden/Internal-CombineDepthNormals",
    "properties": [],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "COMBINE",
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-CombineDepthNormals.glsl"
                }
            ]
        }
    ]
}
