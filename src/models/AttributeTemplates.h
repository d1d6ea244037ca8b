#pragma once

#include "platform/xfile/XGuid.h"

#include <cstddef>

// The program's own .x templates: fish attributes, deformer controls, animation name lists and
// packed keyframe blocks. Attribute entries (".att") are read with this block registered;
// model data and animation entries declare the ones they use themselves.

// The template block (header included, the 22 templates in order) and its size in bytes.
extern const char kAttributeTemplates[];
extern const size_t kAttributeTemplatesSize;

using platform::xfile::Guid;
using platform::xfile::GuidFromText;

inline constexpr Guid kTemplateBoneBeenConvertedTag =
    GuidFromText("089AAC43-6F64-4430-AF49-19AA36B7969A");
inline constexpr Guid kTemplateBoneBeenConvertedTagV1 =
    GuidFromText("089AAC43-6F64-4430-AF49-19AA36B7969B");
inline constexpr Guid kTemplateBoneBeenConvertedFlag =
    GuidFromText("089AAC43-6F64-4430-AF49-19AA36B7969C");
inline constexpr Guid kTemplateZoVector = GuidFromText("4FEC8778-1EEF-4A63-AEF1-2C8A6912DA4B");
inline constexpr Guid kTemplateZoMatrix = GuidFromText("BD07CE91-06BD-48A9-BE36-83ED9CFB8749");
inline constexpr Guid kTemplateSRTKey = GuidFromText("901B8348-B00A-4188-B8D9-01209DA657E2");
inline constexpr Guid kTemplateSRTKeys = GuidFromText("901B8348-B00A-4188-B8D9-01209DA657E3");
inline constexpr Guid kTemplateAnimationControl =
    GuidFromText("414A4693-B008-4023-9215-EDE0EDA07237");
inline constexpr Guid kTemplateBString = GuidFromText("42AACB72-3E78-4C08-A305-5CB874D8BA73");
inline constexpr Guid kTemplateBStringList = GuidFromText("42AACB72-3E78-4C08-A305-5CB874D8BA74");
inline constexpr Guid kTemplateBStringList2 = GuidFromText("3E94D222-13F8-427C-8BCA-F4152BE7DD17");
inline constexpr Guid kTemplateFishAtt = GuidFromText("B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C9");
inline constexpr Guid kTemplateFishAtt1 = GuidFromText("B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C8");
inline constexpr Guid kTemplateFishAtt2 = GuidFromText("B5AB9E3E-A4B6-4886-AF5C-DD86BECF80C7");
inline constexpr Guid kTemplateSubDeformer = GuidFromText("DEEC5A7D-D370-4F3C-A1BA-7BEE291AA274");
inline constexpr Guid kTemplateBoxWaveControl =
    GuidFromText("7EF90C33-8180-450A-9E05-FE08FA5CBDF1");
inline constexpr Guid kTemplateMorphControl = GuidFromText("430F8B39-6E2E-47A4-AB79-CD610E64C9D9");
inline constexpr Guid kTemplateHingeControl = GuidFromText("B52742EE-5045-4878-803A-DEA02DABDB3D");
inline constexpr Guid kTemplateFishType = GuidFromText("BB27775F-B9A5-4323-8604-23682A40514B");
inline constexpr Guid kTemplateGroupBox = GuidFromText("DC1E7C36-5B50-425C-9FDA-3E9028CCAED0");
inline constexpr Guid kTemplateHingeControl1 = GuidFromText("B52742EE-5045-4878-803B-DEA02DABDB3D");
inline constexpr Guid kTemplateBinaryAnimationBlock =
    GuidFromText("B52742EE-5045-4878-803B-DEA02DABDB3E");
