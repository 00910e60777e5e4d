#version 440
// The atmosphere's materials: a flat colour (`base` at baseAlpha with `over` at overAlpha laid on it)
// under the mask its mesh carries (atmosphereMask.vert).
layout(location = 0) in vec2 coord;
layout(location = 1) in float alpha;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    int mode;
    int kind;
    float from;
    float to;
    float center;
    float itemHeight;
    vec4 base;
    float baseAlpha;
    vec4 over;
    float overAlpha;
};

void main()
{
    vec4 b = vec4(base.rgb, 1.0) * baseAlpha;
    vec4 o = vec4(over.rgb, 1.0) * overAlpha;
    fragColor = (o + b * (1.0 - o.a)) * alpha * qt_Opacity;
}
