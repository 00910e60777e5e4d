#version 440
// The atmosphere's masks as geometry: a mesh of one column and `rows` rows whose row lines are moved to
// the mask's stops, each carrying its opacity, so the rasteriser draws the stops' linear gradient.
// mode 0 and 1 (the eased fade): row 0 at the top (clear), rows 1…48 at from + (to − from) × k/47 with
// the opacity easeInOut(k/47), row 49 at the bottom (opaque); row 0 joins row 1, so nothing above the
// fade is drawn. mode 2 (the band, rows = 4): start, start, center, end, end, opaque only at center.
// kind 0 shows everything, 1 nothing.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 coord;
layout(location = 1) out float alpha;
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
    float u = qt_MultiTexCoord0.x;
    float v = qt_MultiTexCoord0.y;
    float y = v;
    float a = 1.0;
    if (kind == 0) {
        a = 1.0;
    } else if (kind == 1) {
        a = 0.0;
    } else if (mode == 2) {
        int row = int(floor(v * 4.0 + 0.5));
        if (row <= 1) { y = from; a = 0.0; }
        else if (row == 2) { y = center; a = 1.0; }
        else if (row == 3) { y = to; a = 0.0; }
        else { y = to; a = 0.0; }
    } else {
        int row = int(floor(v * 49.0 + 0.5));
        if (row == 0) {
            // Nothing shows above the fade: no area is drawn there.
            y = from;
            a = 0.0;
        } else if (row == 49) {
            y = 1.0;
            a = 1.0;
        } else {
            float k = float(row - 1) / 47.0;
            y = from + (to - from) * k;
            a = easeInOut(k);
        }
    }
    coord = vec2(u, y);
    alpha = a;
    gl_Position = qt_Matrix * vec4(qt_Vertex.x, y * itemHeight, 0.0, 1.0);
}
