#version 440
// The atmosphere's artwork under the mask its mesh carries (atmosphereMask.vert).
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
layout(binding = 1) uniform sampler2D source;

void main()
{
    fragColor = texture(source, coord) * alpha * qt_Opacity;
}
