{
    "name": "Hidden/BlitCopy",
    "properties": [
        {
            "name": "_MainTex",
            "description": "Texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "BlitCopy",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "BlitCopy.glsl"
                }
            ]
        }
    ]
}
