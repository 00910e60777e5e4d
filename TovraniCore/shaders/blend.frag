#version 440
// Blends `source` over `backdrop` (both premultiplied): 0 normal, 1 lighten, 2 darken, 3 plus-lighter,
// 4 plus-darker.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    int mode;
};
layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D backdrop;

void main()
{
    vec4 s = texture(source, qt_TexCoord0);
    vec4 d = texture(backdrop, qt_TexCoord0);
    vec4 result;
    float alpha = s.a + d.a - s.a * d.a;
    if (mode == 1) {
        result = vec4(s.rgb * (1.0 - d.a) + d.rgb * (1.0 - s.a) + max(s.rgb * d.a, d.rgb * s.a), alpha);
    } else if (mode == 2) {
        result = vec4(s.rgb * (1.0 - d.a) + d.rgb * (1.0 - s.a) + min(s.rgb * d.a, d.rgb * s.a), alpha);
    } else if (mode == 3) {
        result = min(vec4(1.0), s + d);
    } else if (mode == 4) {
        float a = min(1.0, s.a + d.a);
        result = vec4(max(vec3(0.0), vec3(a) - ((vec3(d.a) - d.rgb) + (vec3(s.a) - s.rgb))), a);
    } else {
        result = s + d * (1.0 - s.a);
    }
    fragColor = result * qt_Opacity;
}
