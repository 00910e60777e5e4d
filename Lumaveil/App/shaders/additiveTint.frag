#version 440
// A flat colour added to what lies behind it (plus-lighter): the colour goes out premultiplied with an
// alpha of 0, so the scene graph's (1, 1 - source alpha) blending keeps the backdrop whole and adds the
// colour to it. No copy of the backdrop is needed, so nothing behind the tint is captured per frame.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 tint;
};

void main()
{
    fragColor = vec4(tint.rgb * tint.a * qt_Opacity, 0.0);
}
