#pragma once

// GLSL 3.30 sources of the beauty engine's passes. Every fragment shader is compiled after
// BeautyShaderCommon, which holds the version line and the colour conversions
// (BT.601, video range, 8-bit samples stored as 0..1).
extern const char *const BeautyShaderCommon;
extern const char *const BeautyShaderFullFrame;
extern const char *const BeautyShaderDecodeI420;
extern const char *const BeautyShaderDecodePacked;
extern const char *const BeautyShaderSmooth;
extern const char *const BeautyShaderHalve;
extern const char *const BeautyShaderBlend;
extern const char *const BeautyShaderTone;
extern const char *const BeautyShaderEncodeY;
extern const char *const BeautyShaderEncodeUv;
extern const char *const BeautyShaderEncodePacked;
