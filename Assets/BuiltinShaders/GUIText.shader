{
    "name": "GUI/Text Shader",
    "properties": [
        {
            "name": "_MainTex",
            "description": "Font Texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_Color",
            "description": "Text Color",
            "kind": "colour",
            "default": [1, 1, 1, 1]
        }
    ],
    "subShaders": [
        {
            "tags": {
                "Queue": "Transparent",
                "IgnoreProjector": "True",
                "RenderType": "Transparent"
            },
            "passes": [
                {
                    "blend": {
                        "src": 5,
                        "dst": 10
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "GUIText.glsl"
                }
            ]
        }
    ]
}
