/*
 * Tests how loaders share textures by name through one process-wide store. A loader's Load first
 * looks for a live texture under the name and otherwise reads the file or package entry and makes
 * a new one. Users keep a texture alive through their holders, while the store just remembers it.
 * Tests tell sharing from reloading by comparing handles, counting CreateTexture calls on a null
 * device, or reading a texel whose colour names its source.
 */
#include "services/textures/TextureLoader.h"
#include "services/textures/TextureStore.h"

#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "services/storage/ResourcePack.h"
#include "support/TempFolder.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;
using testing_support::ReadLevel;
using testing_support::ScopedCurrentDirectory;
using testing_support::TempFolder;
using testing_support::TestDevice;
using tools::ArgbImage;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A single colour throughout, so one texel is enough to tell which file a texture came from.
std::vector<uint8_t> Picture(uint32_t colour) {
    return tools::WriteTga(ArgbImage(2, 2, colour), 32);
}

uint32_t FirstTexel(const TextureHolder& holder) {
    return ReadLevel(holder.GetResource(), 0)[0];
}

class TextureStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store and the model folder are shared by the whole process, so both are reset before
        // and after each test to keep names from leaking between tests.
        TextureStore::Instance().Clear();
        TextureLoader::SetModelFolder("");
    }
    void TearDown() override {
        TextureStore::Instance().Clear();
        TextureLoader::SetModelFolder("");
    }

    size_t TexturesMade() const {
        // Counts calls the null device has recorded, so a shared texture leaves the number
        // unchanged.
        return gfx::AsNullDevice(device.get())->CountCalls("CreateTexture");
    }

    TestDevice device;
    TempFolder folder;
};

TEST_F(TextureStoreTest, SharedWhileUsedAndLoadedAgainAfter) {
    folder.Write("sand.tga", Picture(kRed));
    // The names given to Load are relative, so the test has to run inside the folder it wrote to.
    ScopedCurrentDirectory here(folder.Native());
    TextureLoader loader;
    TextureHolder first = loader.Load("sand.tga", device.get());
    ASSERT_TRUE(first);
    TextureHolder second = loader.Load("sand.tga", device.get());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(TexturesMade(), 1u);

    // The store holds only a weak handle: it expires with the last user.
    WeakHandle<Texture> remembered = TextureStore::Instance().Find("sand.tga");
    EXPECT_TRUE(remembered.IsLive());
    // Drops one of two users; the texture must survive until the second holder is emptied too.
    first = TextureHolder();
    EXPECT_TRUE(remembered.IsLive());
    second = TextureHolder();
    EXPECT_FALSE(remembered.IsLive());
    EXPECT_FALSE(TextureStore::Instance().Find("sand.tga").IsLive());

    TextureHolder again = loader.Load("sand.tga", device.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(TexturesMade(), 2u);
}

TEST_F(TextureStoreTest, ModelFolderIsTriedFirst) {
    folder.Write("skin.tga", Picture(kRed));
    folder.Write("Fish/skin.tga", Picture(kBlue));
    folder.Write("other.tga", Picture(kRed));
    ScopedCurrentDirectory here(folder.Native());
    TextureLoader loader;
    // The folder is put straight before the file name, so it brings its own backslash. The setting
    // is static and also reaches the loader made above.
    TextureLoader::SetModelFolder("Fish\\");
    TextureHolder fromModel = loader.Load("skin.tga", device.get());
    ASSERT_TRUE(fromModel);
    EXPECT_EQ(FirstTexel(fromModel), kBlue);
    // Not in the model folder: the name itself, from the current folder.
    TextureHolder fromHere = loader.Load("other.tga", device.get());
    ASSERT_TRUE(fromHere);
    EXPECT_EQ(FirstTexel(fromHere), kRed);
    EXPECT_FALSE(loader.Load("missing.tga", device.get()));
}

TEST_F(TextureStoreTest, PackageEntriesShareTheStoreWithDisk) {
    tools::PackageWriter writer("Bubble");
    ASSERT_TRUE(
        writer.Add("SB.dds", tools::WriteDds(ArgbImage(4, 4, kBlue), tools::DdsFormat::kDxt5)));
    ASSERT_TRUE(writer.Add("Broken.tga", std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(writer.WriteFile(folder.Native("bubble.rsp")));
    // Same name but a different picture, so a load from disk would show up as another texture.
    folder.Write("SB.dds", Picture(kRed));
    ScopedCurrentDirectory here(folder.Native());

    ResourcePack pack;
    // The file was written as bubble.rsp, so opening it must ignore letter case.
    ASSERT_TRUE(pack.Open("Bubble.rsp"));
    PackTexture packLoader(&pack);
    TextureHolder fromPack = packLoader.Load("SB.dds", device.get());
    ASSERT_TRUE(fromPack);
    gfx::SurfaceDesc desc;
    fromPack.GetResource()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.format, gfx::FmtDxt5);
    // A disk loader asking for the same name gets the package's texture, not the file.
    TextureLoader diskLoader;
    // This relies on fromPack still being held; with no user left the name would have expired and
    // the disk file would be read.
    EXPECT_EQ(diskLoader.Load("SB.dds", device.get()).Get(), fromPack.Get());

    EXPECT_FALSE(packLoader.Load("Missing.dds", device.get()));
    EXPECT_FALSE(packLoader.Load("Broken.tga", device.get()));
    PackTexture noPack(nullptr);
    // Uses a name not loaded before, since a live one would be answered from the store without
    // needing a pack.
    EXPECT_FALSE(noPack.Load("Other.dds", device.get()));
}

TEST_F(TextureStoreTest, DestroyingTheDeviceForgetsNames) {
    folder.Write("rock.tga", Picture(kRed));
    ScopedCurrentDirectory here(folder.Native());
    TextureLoader loader;
    TextureHolder held = loader.Load("rock.tga", device.get());
    ASSERT_EQ(TextureStore::Instance().Count(), 1u);
    // Calls the store's handler alone. The device itself stays alive, which lets the held texture
    // be read below.
    EXPECT_EQ(TextureStore::Instance().OnDestroyDevice(), platform::kOk);
    EXPECT_EQ(TextureStore::Instance().Count(), 0u);
    // The user's handle still works; the next request makes a new texture.
    EXPECT_EQ(FirstTexel(held), kRed);
    EXPECT_NE(loader.Load("rock.tga", device.get()).Get(), held.Get());
}

} // namespace
