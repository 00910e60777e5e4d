#version 440
// The atmosphere over one quad from `firstRow` to `lastRow` (fractions of the item; the whole atmosphere
// is one quad, or two where it lies over hero media above and over the page alone below): the pictures'
// coordinates in their frames and the row whose masks, material and band the rows texture holds.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 lowerCoord;
layout(location = 1) out vec2 upperCoord;
layout(location = 2) out float row;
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

void main()
{
    float y = mix(firstRow, lastRow, qt_MultiTexCoord0.y);
    vec2 coord = vec2(qt_MultiTexCoord0.x, y);
    lowerCoord = (coord - lowerRect.xy) / lowerRect.zw;
    upperCoord = (coord - upperRect.xy) / upperRect.zw;
    row = y;
    gl_Position = qt_Matrix * vec4(qt_Vertex.x, y * itemHeight, 0.0, 1.0);
}
