#pragma once

// Model data in the tests: .x text read through the models' reader, with the standard and the
// program's own templates, and comparisons of matrices, vectors and quaternions.

#include "models/AttributeTemplates.h"
#include "models/XFileReader.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"
#include "services/math/Matrix4.h"
#include "services/math/Quaternion.h"
#include "services/math/Vector3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model_test {

namespace xf = platform::xfile;

// The top-level objects of .x text, read with the standard templates (and the program's own when
// asked); empty, with a test failure, when the text does not read.
inline std::vector<XFileDataHandle> ReadObjects(const std::string& text,
                                                bool programTemplates = true) {
    XFileReader reader;
    EXPECT_EQ(reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    if (programTemplates) {
        EXPECT_EQ(reader.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize), 0);
    }
    const xf::XFileLoadMemory source{text.data(), text.size()};
    const platform::HResult opened = reader.Open(&source, xf::kXLoadFromMemory);
    EXPECT_EQ(opened, 0) << reader.LastError() << "\n" << text;
    std::vector<XFileDataHandle> objects;
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        objects.push_back(object);
    }
    return objects;
}

inline void ExpectNear(const Vector3& got, const Vector3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

inline void ExpectNear(const Quaternion& got, const Quaternion& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}

inline void ExpectNear(const Matrix4& got, const Matrix4& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "element " << i;
    }
}

inline Matrix4 Translation(float x, float y, float z) {
    Matrix4 m;
    m.Translate({x, y, z});
    return m;
}

} // namespace model_test
