#version 440
// The whole atmosphere in one pass (atmosphereArtwork.vert). The pictures' colour C (premultiplied: the
// upper picture over the lower one at their opacities) meets its row of the rows texture (AtmosphereRows:
// column 0 the row's colour and the pictures' weight w, column 1 its clearance k): the pass draws
// colour + w × (C − C.a × under), at alpha 1 − k + w × C.a when it blends, else opaque.
// Built for PICTURES 2 (a cross-fade), 1 (the lower picture alone) and 0, each with BLENDING 0 and 1.
layout(location = 0) in vec2 lowerCoord;
layout(location = 1) in vec2 upperCoord;
layout(location = 2) in float row;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float itemHeight;
    float firstRow;
    float lastRow;
    float lowerFade;
    float upperFade;
    vec4 lowerRect;
    vec4 upperRect;
    vec4 underColor;
};
layout(binding = 1) uniform sampler2D rows;
#if PICTURES > 0
layout(binding = 2) uniform sampler2D lowerSource;
#endif
#if PICTURES > 1
layout(binding = 3) uniform sampler2D upperSource;
#endif

// A picture at its opacity inside its frame, nothing outside it.
#if PICTURES > 0
vec4 picture(sampler2D source, vec2 uv, float opacity)
{
    vec2 inside = step(vec2(0.0), uv) * step(uv, vec2(1.0));
    return texture(source, uv) * (opacity * inside.x * inside.y);
}
#endif

void main()
{
    vec4 r = texture(rows, vec2(0.25, row));
#if PICTURES > 1
    vec4 upper = picture(upperSource, upperCoord, upperFade);
    vec4 c = upper + picture(lowerSource, lowerCoord, lowerFade) * (1.0 - upper.a);
#elif PICTURES > 0
    vec4 c = picture(lowerSource, lowerCoord, lowerFade);
#else
    vec4 c = vec4(0.0);
#endif
#if BLENDING
    float clearance = texture(rows, vec2(0.75, row)).r;
    fragColor = vec4(r.rgb + r.a * c.rgb, 1.0 - clearance + r.a * c.a) * qt_Opacity;
#else
    fragColor = vec4(r.rgb + r.a * (c.rgb - c.a * underColor.rgb), 1.0) * qt_Opacity;
#endif
}
