{
    "name": "Hidden/InternalClear",
    "properties": [
        {
            "name": "_Color",
            "description": "Clear Color",
            "kind": "colour",
            "default": [0, 0, 0, 0]
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "zTest": 8,
                    "zWrite": 1,
                    "cull": 0,
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                }
            ]
        }
    ]
}
