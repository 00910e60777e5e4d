#version 440
// Draws the part `crop` (normalised x, y, width, height) of `source` cut to a rounded rectangle of
// `radius` in units of `size`, edges antialiased: a cropped, rounded thumbnail without an offscreen pass.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
    vec4 crop;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 point = qt_TexCoord0 * size;
    vec2 corner = abs(point - size * 0.5) - (size * 0.5 - vec2(radius));
    float distance = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    fragColor = texture(source, crop.xy + qt_TexCoord0 * crop.zw) * coverage * qt_Opacity;
}
