#version 440
// The whole atmosphere in one pass: a mesh of one column and rows spread evenly from `firstRow` (the
// first row any mask shows) to the bottom. Each vertex carries the masks' opacities. The artwork and
// material masks are 0 above `from`, 1 below `to`, and between them the eased fade's 48 stops
// (k/47, easeInOut(k/47)) joined linearly; kind 0 shows everything, 1 nothing. The band is clear at
// `bandStart` and `bandEnd` and opaque at `bandCenter` (kind 2; otherwise absent).
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 lowerCoord;
layout(location = 1) out vec2 upperCoord;
layout(location = 2) out vec3 alphas; // artwork, material, band
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float itemHeight;
    float firstRow;
    int artworkKind;
    float artworkFrom;
    float artworkTo;
    int materialKind;
    float materialFrom;
    float materialTo;
    int bandKind;
    float bandStart;
    float bandCenter;
    float bandEnd;
    float lowerFade;
    float upperFade;
    float opaqueBase;
    vec4 lowerRect;
    vec4 upperRect;
    vec4 materialColor;
    vec4 bandColor;
    vec4 baseColor;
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

float fade(int kind, float from, float to, float y)
{
    if (kind == 0)
        return 1.0;
    if (kind == 1 || y < from)
        return 0.0;
    if (y >= to)
        return 1.0;
    float s = (y - from) / (to - from) * 47.0;
    float k = floor(s);
    return mix(easeInOut(k / 47.0), easeInOut(min(k + 1.0, 47.0) / 47.0), s - k);
}

float band(float y)
{
    if (bandKind != 2 || y <= bandStart || y >= bandEnd)
        return 0.0;
    if (y <= bandCenter)
        return bandCenter > bandStart ? (y - bandStart) / (bandCenter - bandStart) : 1.0;
    return bandEnd > bandCenter ? (bandEnd - y) / (bandEnd - bandCenter) : 1.0;
}

void main()
{
    float y = mix(firstRow, 1.0, qt_MultiTexCoord0.y);
    vec2 coord = vec2(qt_MultiTexCoord0.x, y);
    lowerCoord = (coord - lowerRect.xy) / lowerRect.zw;
    upperCoord = (coord - upperRect.xy) / upperRect.zw;
    alphas = vec3(fade(artworkKind, artworkFrom, artworkTo, y), fade(materialKind, materialFrom, materialTo, y), band(y));
    gl_Position = qt_Matrix * vec4(qt_Vertex.x, y * itemHeight, 0.0, 1.0);
}
