// A model's shadow volume shown as a dark translucent body: the faces of the volume whose
// normals turn away from the light (g_vLightView, in view space) are pushed away from the
// light, out to the far plane, so the silhouette's zero-area quads stretch into the volume's
// sides. Back faces are drawn first, then front faces, each darkening what lies behind; depth
// is tested, not written. Levels 2 and 1 extrude in the vertex stage; level 0 has no vertex
// stage to extrude with and draws nothing.
levels 0, 1, 2;

shared int g_iNumBones = 0;

float4x4 g_mWorldView;
float4x4 g_mProj;
float4x4 g_mWorldViewProjection;
float4x4 g_mView;
float3 g_vLightView = {0.0, 800.0, 0.0};
float g_fFarClip = 2000.0;

technique ShowShadowVolume levels 1, 2 {
    pass BackFaces {
        CullMode = CW;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mWorldView;
            uniform mat4 g_mProj;
            uniform vec3 g_vLightView;
            uniform float g_fFarClip;
            in vec4 a_position;
            in vec3 a_normal;
            void main() {
                vec3 position = (g_mWorldView * vec4(a_position.xyz, 1.0)).xyz;
                vec3 normal = (g_mWorldView * vec4(a_normal, 0.0)).xyz;
                vec3 fromLight = position - g_vLightView;
                if (dot(normal, fromLight) > 0.0) {
                    // Out along the light's ray to just inside the far plane, or by the far
                    // distance when the ray does not run deeper into the view.
                    vec3 ray = normalize(fromLight);
                    float reach = g_fFarClip;
                    if (ray.z > 0.0001) {
                        reach = max((g_fFarClip * 0.999 - position.z) / ray.z, 0.0);
                    }
                    position += ray * reach;
                }
                gl_Position = g_mProj * vec4(position, 1.0);
            }
        }
        fragment {
            layout(location = 0) out vec4 o_color0;
            void main() {
                o_color0 = vec4(0.0, 0.02, 0.06, 0.3);
            }
        }
    }
    pass FrontFaces {
        CullMode = CCW;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mWorldView;
            uniform mat4 g_mProj;
            uniform vec3 g_vLightView;
            uniform float g_fFarClip;
            in vec4 a_position;
            in vec3 a_normal;
            void main() {
                vec3 position = (g_mWorldView * vec4(a_position.xyz, 1.0)).xyz;
                vec3 normal = (g_mWorldView * vec4(a_normal, 0.0)).xyz;
                vec3 fromLight = position - g_vLightView;
                if (dot(normal, fromLight) > 0.0) {
                    vec3 ray = normalize(fromLight);
                    float reach = g_fFarClip;
                    if (ray.z > 0.0001) {
                        reach = max((g_fFarClip * 0.999 - position.z) / ray.z, 0.0);
                    }
                    position += ray * reach;
                }
                gl_Position = g_mProj * vec4(position, 1.0);
            }
        }
        fragment {
            layout(location = 0) out vec4 o_color0;
            void main() {
                o_color0 = vec4(0.0, 0.02, 0.06, 0.3);
            }
        }
    }
}

// No vertex stage at this level: nothing to draw.
technique ShowShadowVolume levels 0 {
}
