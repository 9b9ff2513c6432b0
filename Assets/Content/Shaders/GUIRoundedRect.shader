{
    "name": "Hidden/Internal-GUIRoundedRect",
    "properties": [
        {
            "name": "_MainTex",
            "description": "Texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_GUIClipTexture",
            "description": "Clip texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_Rect",
            "description": "Rectangle (x, y, width, height)",
            "kind": "vector",
            "default": [
                0,
                0,
                0,
                0
            ]
        },
        {
            "name": "_BorderWidths",
            "description": "Border widths (left, top, right, bottom)",
            "kind": "vector",
            "default": [
                0,
                0,
                0,
                0
            ]
        },
        {
            "name": "_CornerRadiuses",
            "description": "Corner radiuses (top left, top right, bottom right, bottom left)",
            "kind": "vector",
            "default": [
                0,
                0,
                0,
                0
            ]
        }
    ],
    "subShaders": [
        {
            "tags": {
                "RenderType": "Overlay"
            },
            "passes": [
                {
                    "name": "GUI",
                    "blend": {
                        "src": 5,
                        "dst": 10
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "GUITexture.glsl",
                    "defines": [
                        "GUI_CLIP",
                        "GUI_ROUNDED_RECT"
                    ]
                }
            ]
        }
    ]
}
