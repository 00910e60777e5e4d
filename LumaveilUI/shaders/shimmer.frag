#version 440
// The shimmer's linear gradient from startPoint to endPoint (unit points of the item, y down), read from
// a one-column texture of its stops. mode 0 masks `source` by the gradient's alpha; 1 draws the gradient.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 startPoint;
    vec2 endPoint;
    vec2 itemSize;
    int mode;
};
layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D gradientSource;

void main()
{
    vec2 p = qt_TexCoord0 * itemSize;
    vec2 s = startPoint * itemSize;
    vec2 d = endPoint * itemSize - s;
    float len2 = dot(d, d);
    float t = len2 > 0.0 ? clamp(dot(p - s, d) / len2, 0.0, 1.0) : 1.0;
    vec4 g = texture(gradientSource, vec2(0.5, (t * 255.0 + 0.5) / 256.0));
    if (mode == 0)
        fragColor = texture(source, qt_TexCoord0) * g.a * qt_Opacity;
    else
        fragColor = g * qt_Opacity;
}
