#version 440
// A ring inside the item's square with an angular gradient of up to six stops at even steps, starting at
// three o'clock and turning clockwise; the edges are smoothed over one pixel.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float diameter;
    float lineWidth;
    float stopCount;
    vec4 color0;
    vec4 color1;
    vec4 color2;
    vec4 color3;
    vec4 color4;
    vec4 color5;
    vec4 alphas0;
    vec2 alphas1;
};

vec4 stop(int i)
{
    if (i <= 0)
        return vec4(color0.rgb, 1.0) * alphas0.x;
    if (i == 1)
        return vec4(color1.rgb, 1.0) * alphas0.y;
    if (i == 2)
        return vec4(color2.rgb, 1.0) * alphas0.z;
    if (i == 3)
        return vec4(color3.rgb, 1.0) * alphas0.w;
    if (i == 4)
        return vec4(color4.rgb, 1.0) * alphas1.x;
    return vec4(color5.rgb, 1.0) * alphas1.y;
}

void main()
{
    vec2 p = (qt_TexCoord0 - 0.5) * diameter;
    float r = length(p);
    float outer = diameter * 0.5;
    float coverage = clamp(outer - r + 0.5, 0.0, 1.0) * clamp(r - (outer - lineWidth) + 0.5, 0.0, 1.0);
    if (coverage <= 0.0 || stopCount < 0.5) {
        fragColor = vec4(0.0);
        return;
    }
    float t = fract(atan(p.y, p.x) / 6.28318530718);
    float steps = max(stopCount - 1.0, 0.0);
    float x = t * steps;
    int i = int(floor(x));
    vec4 c = steps > 0.0 ? mix(stop(i), stop(min(i + 1, int(steps))), x - float(i)) : stop(0);
    fragColor = c * coverage * qt_Opacity;
}
