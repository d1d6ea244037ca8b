/*
 * Writes objects through a save object and reads them back, and checks the error code for each
 * kind of object that cannot be written. Templates come from StandardFile, and the same XFile
 * makes both the save object and the enumerator. Objects are added at the top or below an
 * XSaveData handed back by an earlier add, and are then written to a file or a string. Wrong data,
 * names and children are refused on adding, but a reference's type is judged only on writing.
 */
#include "platform/xfile/XSaveObject.h"

#include "XFileTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace xfile_test;

constexpr xf::Guid kId = xf::GuidFromText("11111111-2222-3333-4444-555555555555");

TEST(XSaveObjectTest, SavedObjectsReadBackWithTheirNamesIdsAndReferences) {
    testing_support::TempFolder folder;
    auto file = StandardFile();
    std::shared_ptr<xf::XSaveObject> save;
    ASSERT_EQ(file->CreateSaveObject(xf::kXFormatText, &save), 0);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::shared_ptr<xf::XSaveData> frame;
    ASSERT_EQ(save->AddDataObject(xf::kTemplateFrame, "Root", &kId, 0, nullptr, &frame), 0);
    ASSERT_EQ(frame->AddDataObject(xf::kTemplateFrameTransformMatrix, nullptr, nullptr,
                                   sizeof(matrix), matrix, nullptr),
              0);
    std::shared_ptr<xf::XSaveData> animation;
    ASSERT_EQ(save->AddDataObject(xf::kTemplateAnimation, nullptr, nullptr, 0, nullptr, &animation),
              0);
    // The first reference gives only the id, the second the name and the id. Both have to read
    // back as "Root", so an id alone must be enough to find the frame's name.
    ASSERT_EQ(animation->AddDataReference(nullptr, &kId), 0);
    ASSERT_EQ(animation->AddDataReference("Root", &kId), 0);
    const std::string path = folder.Windows() + "saved.x";
    ASSERT_EQ(save->Save(path.c_str()), 0);

    std::shared_ptr<xf::XEnumObject> objects;
    ASSERT_EQ(file->CreateEnumObject(path.c_str(), xf::kXLoadFromFile, &objects), 0)
        << file->LastError();
    const auto top = TopLevel(*objects);
    ASSERT_EQ(top.size(), 2u);
    xf::Guid id;
    EXPECT_EQ(top[0]->GetId(&id), 0);
    EXPECT_EQ(id, kId);
    EXPECT_EQ(top[1]->GetId(&id), xf::kXNotFound);
    const auto matrixObject = Children(*top[0]);
    ASSERT_EQ(matrixObject.size(), 1u);
    const std::vector<uint8_t> bytes = DataOf(*matrixObject[0]);
    ASSERT_EQ(bytes.size(), sizeof(matrix));
    EXPECT_EQ(std::memcmp(bytes.data(), matrix, sizeof(matrix)), 0);
    const auto references = Children(*top[1]);
    ASSERT_EQ(references.size(), 2u);
    for (const auto& reference : references) {
        EXPECT_TRUE(reference->IsReference());
        EXPECT_EQ(NameOf(*reference), "Root");
    }
}

TEST(XSaveObjectTest, ObjectsThatCannotBeWrittenAreRefusedWithTheirReason) {
    auto file = StandardFile();
    std::shared_ptr<xf::XSaveObject> save;
    EXPECT_EQ(file->CreateSaveObject(xf::kXFormatBinary, &save), platform::kNotImplemented);
    EXPECT_EQ(save, nullptr);
    ASSERT_EQ(file->CreateSaveObject(xf::kXFormatText, &save), 0);
    const float vector[3] = {1, 2, 3};
    std::shared_ptr<xf::XSaveData> object;
    const xf::Guid unknown = xf::GuidFromText("01234567-89AB-CDEF-0123-456789ABCDEF");
    EXPECT_EQ(save->AddDataObject(unknown, nullptr, nullptr, 0, nullptr, &object), xf::kXNotFound);
    // A Vector holds three floats, 12 bytes, so 8 bytes are refused. The next call has the right
    // size and fails for its name alone: the same data is accepted below as "V".
    EXPECT_EQ(save->AddDataObject(xf::kTemplateVector, nullptr, nullptr, 8, vector, &object),
              xf::kXBadValue);
    EXPECT_EQ(save->AddDataObject(xf::kTemplateVector, "1.5", nullptr, 12, vector, &object),
              xf::kXBadValue);
    ASSERT_EQ(save->AddDataObject(xf::kTemplateVector, "V", nullptr, 12, vector, &object), 0);
    // A Vector takes neither child objects nor references, and both are refused at once, before
    // anything is written.
    EXPECT_EQ(object->AddDataObject(xf::kTemplateFrame, nullptr, nullptr, 0, nullptr, nullptr),
              xf::kXParseError);
    EXPECT_EQ(object->AddDataReference("V", nullptr), xf::kXParseError);

    std::shared_ptr<xf::XSaveData> list;
    // Two zero counts, for materials and face indexes, make complete data with an empty array.
    const uint32_t noFaces[2] = {0, 0};
    ASSERT_EQ(save->AddDataObject(xf::kTemplateMeshMaterialList, nullptr, nullptr, sizeof(noFaces),
                                  noFaces, &list),
              0);
    ASSERT_EQ(list->AddDataReference("V", nullptr), 0); // A Vector, which the list refuses.
    std::string text;
    // Adding the reference succeeded, so the failure first shows here, and the text stays empty
    // instead of holding a partial file.
    EXPECT_EQ(save->SaveToText(&text), xf::kXBadDataReference);
    EXPECT_TRUE(text.empty());
}

} // namespace
