#version 440
// Draws `source` cut to a rounded rectangle of `radius` (in pixels of `size`), edges antialiased; `flipY`
// reads a bottom-up texture (a framebuffer) the right way up.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
    float flipY;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 point = qt_TexCoord0 * size;
    vec2 corner = abs(point - size * 0.5) - (size * 0.5 - vec2(radius));
    float distance = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    vec2 coordinate = flipY > 0.5 ? vec2(qt_TexCoord0.x, 1.0 - qt_TexCoord0.y) : qt_TexCoord0;
    fragColor = texture(source, coordinate) * coverage * qt_Opacity;
}
