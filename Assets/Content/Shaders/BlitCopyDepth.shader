{
    "name": "Hidden/BlitCopyDepth",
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
                    "name": "BlitCopyDepth",
                    "zTest": 8,
                    "zWrite": 1,
                    "cull": 0,
                    "lighting": false,
                    "program": "BlitCopy.glsl",
                    "defines": [
                        "BLIT_DEPTH"
                    ]
                }
            ]
        }
    ]
}
