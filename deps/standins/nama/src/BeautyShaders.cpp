#include "BeautyShaders.h"

// Passes work on whole texels (texelFetch at the fragment's pixel), so a frame that no
// effect touches comes back sample for sample. Intermediate pictures are RGB in 32-bit
// float: nothing is clamped or rounded until the last pass.

const char *const BeautyShaderCommon = R"(#version 330 core
const vec3 lumaWeights = vec3(0.299, 0.587, 0.114);

vec3 YuvToRgb(vec3 yuv)
{
	float y = (yuv.x * 255.0 - 16.0) / 219.0;
	float u = (yuv.y * 255.0 - 128.0) / 224.0;
	float v = (yuv.z * 255.0 - 128.0) / 224.0;
	return vec3(y + 1.402 * v, y - 0.344136 * u - 0.714136 * v, y + 1.772 * u);
}

vec3 RgbToYuv(vec3 rgb)
{
	float y = dot(rgb, lumaWeights);
	float u = (rgb.b - y) / 1.772;
	float v = (rgb.r - y) / 1.402;
	return vec3(16.0 + 219.0 * y, 128.0 + 224.0 * u, 128.0 + 224.0 * v) / 255.0;
}

// 1 on skin tones, falling to 0 away from them (judged on the chroma alone).
float SkinWeight(vec3 rgb)
{
	vec3 yuv = RgbToYuv(rgb) * 255.0;
	vec2 distance = (yuv.yz - vec2(102.0, 153.0)) / vec2(28.0, 22.0);
	return 1.0 - smoothstep(0.7, 1.0, length(distance));
}
)";

const char *const BeautyShaderFullFrame = R"(#version 330 core
void main()
{
	vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
	gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char *const BeautyShaderDecodeI420 = R"(
uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;
out vec4 color;

void main()
{
	ivec2 pixel = ivec2(gl_FragCoord.xy);
	vec3 yuv = vec3(texelFetch(planeY, pixel, 0).r, texelFetch(planeU, pixel / 2, 0).r,
			texelFetch(planeV, pixel / 2, 0).r);
	color = vec4(YuvToRgb(yuv), 1.0);
}
)";

const char *const BeautyShaderDecodePacked = R"(
uniform sampler2D picture;
out vec4 color;

void main()
{
	color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);
}
)";

// One direction of an edge-keeping (bilateral) smoothing: neighbours whose luma differs
// from the centre's count for less, so contours stay while skin texture evens out.
const char *const BeautyShaderSmooth = R"(
uniform sampler2D picture;
uniform ivec2 direction;
uniform float stepSize;
uniform float rangeScale;
out vec4 color;

void main()
{
	const float spatial[4] = float[4](0.8825, 0.6065, 0.3247, 0.1353);
	ivec2 pixel = ivec2(gl_FragCoord.xy);
	ivec2 last = textureSize(picture, 0) - 1;
	vec4 centre = texelFetch(picture, pixel, 0);
	float centreLuma = dot(centre.rgb, lumaWeights);
	vec3 sum = centre.rgb;
	float weights = 1.0;
	for (int i = 1; i <= 4; ++i) {
		int reach = int(round(float(i) * stepSize));
		for (int side = -1; side <= 1; side += 2) {
			ivec2 at = clamp(pixel + direction * reach * side, ivec2(0), last);
			vec3 neighbour = texelFetch(picture, at, 0).rgb;
			float difference = dot(neighbour, lumaWeights) - centreLuma;
			float weight = spatial[i - 1] * exp(-difference * difference * rangeScale);
			sum += neighbour * weight;
			weights += weight;
		}
	}
	color = vec4(sum / weights, centre.a);
}
)";

// Half the size in each direction, each texel the mean of a 2 x 2 block: skin is smoothed
// at that size, as the texture to smooth away is larger than a pixel anyway.
const char *const BeautyShaderHalve = R"(
uniform sampler2D picture;
out vec4 color;

void main()
{
	ivec2 pixel = ivec2(gl_FragCoord.xy) * 2;
	ivec2 last = textureSize(picture, 0) - 1;
	color = (texelFetch(picture, pixel, 0) + texelFetch(picture, min(pixel + ivec2(1, 0), last), 0) +
		 texelFetch(picture, min(pixel + ivec2(0, 1), last), 0) +
		 texelFetch(picture, min(pixel + ivec2(1, 1), last), 0)) * 0.25;
}
)";

// Blends the smoothed picture (half size, read with linear filtering) in, on skin only
// when skin detection is on.
const char *const BeautyShaderBlend = R"(
uniform sampler2D original;
uniform sampler2D smoothed;
uniform float blurAmount;
uniform bool skinDetect;
out vec4 color;

void main()
{
	ivec2 pixel = ivec2(gl_FragCoord.xy);
	vec4 source = texelFetch(original, pixel, 0);
	vec3 even = texture(smoothed, gl_FragCoord.xy / vec2(textureSize(original, 0))).rgb;
	float amount = blurAmount * (skinDetect ? SkinWeight(source.rgb) : 1.0);
	color = vec4(mix(source.rgb, even, amount), source.a);
}
)";

// Sharpens, whitens, adds rosiness and applies the colour look, each only when its level
// is above zero.
const char *const BeautyShaderTone = R"(
uniform sampler2D base;
uniform sampler2D original;
uniform float sharpen;
uniform float whiten;
uniform float rosy;
uniform float presetLevel;
uniform vec3 presetShape;
uniform vec3 presetGain;
out vec4 color;

void main()
{
	ivec2 pixel = ivec2(gl_FragCoord.xy);
	ivec2 last = textureSize(base, 0) - 1;
	vec4 centre = texelFetch(base, pixel, 0);
	vec3 c = centre.rgb;
	if (sharpen > 0.0) {
		vec3 around = texelFetch(base, clamp(pixel + ivec2(1, 0), ivec2(0), last), 0).rgb +
			      texelFetch(base, clamp(pixel - ivec2(1, 0), ivec2(0), last), 0).rgb +
			      texelFetch(base, clamp(pixel + ivec2(0, 1), ivec2(0), last), 0).rgb +
			      texelFetch(base, clamp(pixel - ivec2(0, 1), ivec2(0), last), 0).rgb;
		c += sharpen * 1.5 * (c - around * 0.25);
	}
	if (whiten > 0.0)
		c = log(1.0 + whiten * clamp(c, 0.0, 1.0)) / log(1.0 + whiten);
	if (rosy > 0.0) {
		vec3 tint = c * vec3(1.0 + 0.07 * rosy, 1.0 - 0.02 * rosy, 1.0 + 0.01 * rosy);
		c = mix(c, tint, SkinWeight(texelFetch(original, pixel, 0).rgb));
	}
	if (presetLevel > 0.0) {
		vec3 look = (c - 0.5) * presetShape.y + 0.5;
		look = mix(vec3(dot(look, lumaWeights)), look, presetShape.x);
		look = (look + presetShape.z * (1.0 - look)) * presetGain;
		c = mix(c, look, presetLevel);
	}
	color = vec4(c, centre.a);
}
)";

const char *const BeautyShaderEncodeY = R"(
uniform sampler2D picture;
out vec4 color;

void main()
{
	color = vec4(RgbToYuv(texelFetch(picture, ivec2(gl_FragCoord.xy), 0).rgb).x);
}
)";

// One chroma sample per 2 x 2 block (the last column or row repeats at odd sizes).
const char *const BeautyShaderEncodeUv = R"(
uniform sampler2D picture;
layout(location = 0) out vec4 planeU;
layout(location = 1) out vec4 planeV;

void main()
{
	ivec2 pixel = ivec2(gl_FragCoord.xy) * 2;
	ivec2 last = textureSize(picture, 0) - 1;
	vec3 sum = texelFetch(picture, pixel, 0).rgb +
		   texelFetch(picture, min(pixel + ivec2(1, 0), last), 0).rgb +
		   texelFetch(picture, min(pixel + ivec2(0, 1), last), 0).rgb +
		   texelFetch(picture, min(pixel + ivec2(1, 1), last), 0).rgb;
	vec3 yuv = RgbToYuv(sum * 0.25);
	planeU = vec4(yuv.y);
	planeV = vec4(yuv.z);
}
)";

const char *const BeautyShaderEncodePacked = R"(
uniform sampler2D picture;
out vec4 color;

void main()
{
	vec4 c = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);
	color = vec4(clamp(c.rgb, 0.0, 1.0), c.a);
}
)";
