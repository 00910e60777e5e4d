#version 440
// The atmosphere's artwork under its eased fade, by the fraction y of the layer's height (0 at its top):
// hidden above `from`, shown below `to`. kind 0 shows everything, 1 nothing, 2 the fade.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    int kind;
    float from;
    float to;
};
layout(binding = 1) uniform sampler2D source;

// The ease-in-out timing curve: control points (0.42, 0) and (0.58, 1), solved for x by Newton steps.
float easeInOut(float x)
{
    float t = x;
    for (int i = 0; i < 8; ++i) {
        float cx = 3.0 * 0.42 * t * (1.0 - t) * (1.0 - t) + 3.0 * 0.58 * t * t * (1.0 - t) + t * t * t;
        float dx = 3.0 * 0.42 * (1.0 - t) * (1.0 - t) + 6.0 * (0.58 - 0.42) * t * (1.0 - t) + 3.0 * (1.0 - 0.58) * t * t;
        if (abs(dx) < 1e-6)
            break;
        t = clamp(t - (cx - x) / dx, 0.0, 1.0);
    }
    return 3.0 * t * t * (1.0 - t) + t * t * t;
}

void main()
{
    float y = qt_TexCoord0.y;
    float a = kind == 0 ? 1.0 : (kind == 1 ? 0.0 : (y <= from ? 0.0 : (y >= to ? 1.0 : easeInOut((y - from) / max(to - from, 1e-6)))));
    fragColor = texture(source, qt_TexCoord0) * a * qt_Opacity;
}
