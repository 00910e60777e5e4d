#version 440
// The whole atmosphere in one pass (atmosphereArtwork.vert), premultiplied colours laid over each
// other: the upper picture over the lower one at their opacities, under the artwork mask; the
// material's flat colour under its mask; the band's colour under the band. With opaqueBase 1 the page
// colour is laid under all of it and the pass draws opaque (nothing of the page shows through it).
layout(location = 0) in vec2 lowerCoord;
layout(location = 1) in vec2 upperCoord;
layout(location = 2) in vec3 alphas;
layout(location = 0) out vec4 fragColor;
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
layout(binding = 1) uniform sampler2D lowerSource;
layout(binding = 2) uniform sampler2D upperSource;

// A picture at its opacity inside its frame, nothing outside it.
vec4 picture(sampler2D source, vec2 uv, float opacity)
{
    if (opacity <= 0.0)
        return vec4(0.0);
    vec2 inside = step(vec2(0.0), uv) * step(uv, vec2(1.0));
    return texture(source, uv) * (opacity * inside.x * inside.y);
}

void main()
{
    vec4 lower = picture(lowerSource, lowerCoord, lowerFade);
    vec4 upper = picture(upperSource, upperCoord, upperFade);
    vec4 c = (upper + lower * (1.0 - upper.a)) * alphas.x;
    vec4 m = materialColor * alphas.y;
    c = m + c * (1.0 - m.a);
    vec4 b = bandColor * alphas.z;
    c = b + c * (1.0 - b.a);
    c += baseColor * ((1.0 - c.a) * opaqueBase);
    fragColor = c * qt_Opacity;
}
