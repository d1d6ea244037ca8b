/*
 * Gives code that handles .x files the block of standard template definitions and a compile-time
 * GUID for each template it may need to recognise. The block is meant to be registered before
 * files that use these templates are parsed; the constants then let code identify a template by
 * GUID instead of by name. The block and its size are only declared here, while the GUIDs are
 * complete in the header.
 */
#pragma once

#include "platform/xfile/XGuid.h"

#include <cstddef>

// The standard .x templates of meshes, frames, materials, animations and skinning, written from
// their public description with their well-known GUIDs, so that files of other exporters that
// use them parse once this block is registered.
namespace platform::xfile {

// The template block (header included) and its size in bytes.
extern const char kStandardTemplates[];
// Passed along with the block because the array is declared without a bound, so sizeof cannot be
// applied to it here.
extern const size_t kStandardTemplatesSize;

// Being constexpr, the GUIDs are converted from text during compilation, and inline lets every
// source file that includes the header share one definition. Many differ in a single digit, such
// as F6F23F44 and F6F23F45 below with all other fields equal, so comparisons must cover the whole
// value and edits need care.
inline constexpr Guid kTemplateHeader = GuidFromText("3D82AB43-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateVector = GuidFromText("3D82AB5E-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateCoords2d = GuidFromText("F6F23F44-7686-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateMatrix4x4 = GuidFromText("F6F23F45-7686-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateColorRGBA = GuidFromText("35FF44E0-6C7C-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateColorRGB = GuidFromText("D3E16E81-7835-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateMaterial = GuidFromText("3D82AB4D-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateTextureFilename =
    GuidFromText("A42790E1-7810-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateMeshFace = GuidFromText("3D82AB5F-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateMeshNormals = GuidFromText("F6F23F43-7686-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateMeshTextureCoords =
    GuidFromText("F6F23F40-7686-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateMeshMaterialList =
    GuidFromText("F6F23F42-7686-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateMesh = GuidFromText("3D82AB44-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateFrameTransformMatrix =
    GuidFromText("F6F23F41-7686-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateFrame = GuidFromText("3D82AB46-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateFloatKeys = GuidFromText("10DD46A9-775B-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateTimedFloatKeys =
    GuidFromText("F406B180-7B3B-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateAnimationKey = GuidFromText("10DD46A8-775B-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateAnimationOptions =
    GuidFromText("E2BF56C0-840F-11CF-8F52-0040333594A3");
inline constexpr Guid kTemplateAnimation = GuidFromText("3D82AB4F-62DA-11CF-AB39-0020AF71E433");
inline constexpr Guid kTemplateAnimationSet = GuidFromText("3D82AB50-62DA-11CF-AB39-0020AF71E433");
// These last three belong to skinning and do not share the number patterns of the older templates
// above.
inline constexpr Guid kTemplateXSkinMeshHeader =
    GuidFromText("3CF169CE-FF7C-44AB-93C0-F78F62D172E2");
inline constexpr Guid kTemplateSkinWeights = GuidFromText("6F0D123B-BAD2-4167-A0D0-80224F25FABB");
inline constexpr Guid kTemplateVertexDuplicationIndices =
    GuidFromText("B8D65549-D7C9-4995-89CF-53A9A8B031E3");

} // namespace platform::xfile
