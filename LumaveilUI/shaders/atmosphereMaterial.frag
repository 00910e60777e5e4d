#version 440
// The atmosphere's materials: a flat colour (`base` at baseAlpha with `over` at overAlpha laid on it)
// under a mask by the fraction y of the layer's height. mode 1: the eased fade (hidden above `from`,
// shown below `to`); mode 2: the band (clear at `from` and `to`, opaque at `center`). kind 0 shows
// everything, 1 nothing, 2 the mask.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    int mode;
    int kind;
    float from;
    float to;
    float center;
    vec4 base;
    float baseAlpha;
    vec4 over;
    float overAlpha;
};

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
    float a;
    if (kind == 0) {
        a = 1.0;
    } else if (kind == 1) {
        a = 0.0;
    } else if (mode == 2) {
        if (y <= from || y >= to)
            a = 0.0;
        else if (y < center)
            a = (y - from) / max(center - from, 1e-6);
        else
            a = 1.0 - (y - center) / max(to - center, 1e-6);
    } else {
        a = y <= from ? 0.0 : (y >= to ? 1.0 : easeInOut((y - from) / max(to - from, 1e-6)));
    }
    vec4 b = vec4(base.rgb, 1.0) * baseAlpha;
    vec4 o = vec4(over.rgb, 1.0) * overAlpha;
    fragColor = (o + b * (1.0 - o.a)) * a * qt_Opacity;
}
