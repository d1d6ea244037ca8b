#pragma once

// Reading .x text in the tests: a file object with the standard templates, and walks of what
// it read.

#include "platform/base/LittleEndian.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace xfile_test {

namespace xf = platform::xfile;

// A file in the style of other exporters: its own template declarations (spelled as they
// spell them), comments of both kinds, a material shared by reference, a frame tree with a
// skinned mesh, and an animation that references a frame declared before it.
inline const char kExporterFile[] = R"(xof 0303txt 0032
// Exported by a modelling tool
template Frame {
 < 3D82AB46-62DA-11cf-AB39-0020AF71E433 >
 [...]
}
template MeshNormals {
 <F6F23F43-7686-11cf-8F52-0040333594A3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace meshFaces[nFaceNormals];
}

Header {
 1;
 0;
 1;
}

Material Skin {
 1.000000;0.900000;0.800000;1.000000;;
 12.5;
 0.1;0.1;0.1;;
 0.000000;0.000000;0.000000;;
 TextureFilename {
  "skin-d.tga";
 }
}

Frame Scene_Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;
 }
 Frame S01 {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,2.5,1;; }
  Mesh Body {
   4;
   -1.0;0.0;0.0;,
   1.0;0.0;0.0;,
   0.0;1.0;0.0;,
   0.0;0.0;1.5e0;;
   2;
   3;0,1,2;,
   4;0,1,2,3;;
   MeshNormals {
    1;
    0.0;0.0;1.0;;
    2;
    3;0,0,0;,
    4;0,0,0,0;;
   }
   MeshTextureCoords {
    4;
    0.0;0.0;,
    1.0;0.0;,
    0.0;1.0;,
    1.0;1.0;;
   }
   MeshMaterialList {
    2;
    2;
    0,
    1;;
    { Skin }
    Material {
     0.5;0.5;0.5;1.0;;
     0.0;
     0.0;0.0;0.0;;
     0.0;0.0;0.0;;
    }
   }
   XSkinMeshHeader { 2; 4; 2; }
   SkinWeights {
    "S01";
    2;
    0,1;
    0.75,1.0;
    1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;
   }
   SkinWeights { "S02"; 1; 2; 0.25; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,-2.5,1;; }
  }
  Frame S02 {
   FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,1,1;; }
  }
 }
}

AnimationSet Swim {
 Animation {
  { S02 }
  AnimationKey {
   0;   # rotation keys
   2;
   0;4;1.0,0.0,0.0,0.0;;,
   4800;4;0.7071,0.0,0.7071,0.0;;;
  }
 }
}
)";

// A file object with the standard templates registered.
inline std::unique_ptr<xf::XFile> StandardFile() {
    auto file = std::make_unique<xf::XFile>();
    EXPECT_EQ(file->RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0)
        << file->LastError();
    return file;
}

struct Parsed {
    platform::HResult result = 0;
    std::shared_ptr<xf::XEnumObject> objects;
    std::string error;
};

inline Parsed Parse(xf::XFile& file, const std::string& text) {
    Parsed parsed;
    parsed.result = file.EnumerateMemory(text.data(), text.size(), &parsed.objects);
    parsed.error = file.LastError();
    return parsed;
}

// The objects of a parent (an enumerator or a data object) that can be had; failed references
// are left out.
template <class Parent>
std::vector<std::shared_ptr<xf::XDataObject>> Objects(const Parent& parent) {
    std::vector<std::shared_ptr<xf::XDataObject>> list;
    size_t count = 0;
    parent.GetChildren(&count);
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<xf::XDataObject> child;
        if (parent.GetChild(i, &child) >= 0) {
            list.push_back(child);
        }
    }
    return list;
}

inline std::vector<std::shared_ptr<xf::XDataObject>> TopLevel(const xf::XEnumObject& objects) {
    return Objects(objects);
}

inline std::vector<std::shared_ptr<xf::XDataObject>> Children(const xf::XDataObject& object) {
    return Objects(object);
}

inline std::string NameOf(const xf::XDataObject& object) {
    const char* name = object.GetName();
    return name != nullptr ? name : "";
}

inline std::vector<uint8_t> DataOf(const xf::XDataObject& object) {
    size_t size = 0;
    const void* data = nullptr;
    EXPECT_EQ(object.Lock(&size, &data), 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(bytes, bytes + size);
    object.Unlock();
    return copy;
}

// The text a STRING value points at.
inline std::string StringAt(platform::ByteReader& reader) {
    const uint8_t* slot = reader.Bytes(sizeof(const char*));
    const char* text = nullptr;
    if (slot != nullptr) {
        std::memcpy(&text, slot, sizeof(text));
    }
    return text != nullptr ? text : "";
}

} // namespace xfile_test
