{"name": "Hidden/Internal-GUITextureClip"}
