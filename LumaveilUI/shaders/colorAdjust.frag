#version 440
// Saturation by a factor (the luminance-keeping matrix), then brightness added to the colour channels,
// on premultiplied colours.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float saturation;
    float brightness;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 c = texture(source, qt_TexCoord0);
    float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 rgb = mix(vec3(luma), c.rgb, saturation) + vec3(brightness) * c.a;
    fragColor = vec4(clamp(rgb, vec3(0.0), vec3(c.a)), c.a) * qt_Opacity;
}
