{
    "name": "Hidden/ConvertTexture",
    "properties": [
        {
            "name": "_MainTex",
            "description": "Texture",
            "kind": "texture",
            "default": "white",
            "dimension": "Any"
        },
        {
            "name": "_faceIndex",
            "description": "Face",
            "kind": "float",
            "default": 0
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "ConvertTexture",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "BlitCopy.glsl",
                    "keywords": [
                        [
                            "none",
                            "CONVERT_CUBE"
                        ]
                    ]
                }
            ]
        }
    ]
}
