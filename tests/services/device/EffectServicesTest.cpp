/*
 * Checks how compiled shader effects are chosen, loaded, cached and dropped across the life of a
 * device. The first tests use ShaderSettings alone: profile strings lower the levels, and the
 * effect level picks the compiled file. The fixture then points the shared settings, manager and
 * cache at the program folder, gives the cache an effect pool and routes error boxes into a list.
 * Handles can be taken before a device exists; creating the device through the manager or the
 * registry loads their effects. On destruction the manager lets go before the cache, and the pool
 * is released last.
 */
#include "platform/files/Files.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Boxes shown so far, as "caption: text" in order of appearance. The fixture constructor empties
// it, so a test sees just its own boxes.
std::vector<std::string> g_boxes;

void RecordBox(const std::string& text, const std::string& caption) {
    g_boxes.push_back(caption + ": " + text);
}

// Runs in the program folder with the shader folder ".\\Shader\\", as the scene sets it up;
// leaves the caches, the levels and the current directory as it found them.
class EffectServicesTest : public NullDeviceFixture {
protected:
    // The initializer list reads the current directory before the body changes it, and pool_ is
    // created before the body runs, so SetPool receives a live pool.
    EffectServicesTest() : startFolder_(platform::files::CurrentDirectory()) {
        platform::files::SetCurrentDirectory(
            platform::files::ToWindowsPath(std::getenv("PELAGON_PROGRAM_FOLDER")));
        ShaderSettings& settings = ShaderSettings::Instance();
        // A relative folder, so it resolves only while the current directory is the program folder
        // set above.
        settings.folder = ".\\Shader\\";
        settings.effectLevel = 2;
        settings.skinningLevel = 2;
        g_boxes.clear();
        SetEffectErrorBox(RecordBox);
        EffectCache::Instance().SetPool(pool_);
    }
    ~EffectServicesTest() override {
        // The manager goes first so that its resources drop their effects before the cache does.
        // The pool reference made by CreateEffectPool is given up only after both have finished
        // with it.
        EffectManager::Instance().OnDestroyDevice();
        EffectCache::Instance().OnDestroyDevice();
        pool_->Release();
        SetEffectErrorBox(nullptr);
        ShaderSettings::Instance().folder.clear();
        platform::files::SetCurrentDirectory(startFolder_);
    }

    std::string startFolder_;
    platform::fx::EffectPool* pool_ = platform::fx::CreateEffectPool();
};

TEST(ShaderLevelsTest, ProfilesGiveLevels) {
    struct Case {
        const char* pixel;
        const char* vertex;
        int effectLevel;
        int skinningLevel;
    };
    // Pixel profiles from 2.0 give effect level 2, 1.1 to 1.4 give 1, and anything else, null
    // included, gives 0. Vertex profiles set the skinning level by the same steps, independently
    // of the pixel profile. Letter case does not matter.
    const Case cases[] = {
        {"ps_1_4", "vs_2_0", 1, 2}, {"ps_1_1", "vs_1_1", 1, 1},  {nullptr, "vs_2_0", 0, 2},
        {"ps_3_0", "vs_3_0", 2, 2}, {"PS_2_0", "VS_1_1", 2, 1},  {"ps_1_0", "", 0, 0},
        {"ps_1_3", "vs_1_4", 1, 1}, {"garbage", "vs_0_9", 0, 0},
    };
    for (const Case& c : cases) {
        ShaderSettings settings;
        settings.LowerLevels(c.pixel, c.vertex);
        EXPECT_EQ(settings.effectLevel, c.effectLevel) << (c.pixel ? c.pixel : "none");
        EXPECT_EQ(settings.skinningLevel, c.skinningLevel) << c.vertex;
    }
    // The number is major times ten plus minor, so "ps_1_4" is 14. A letter as minor counts as
    // zero, which makes "ps_2_a" 20, and "ps_1_0" gives 0 rather than 10, as it is below the
    // lowest usable profile.
    const std::pair<const char*, int> numbers[] = {
        {"ps_2_0", 20}, {"ps_2_a", 20}, {"ps_1_4", 14}, {"ps_1_3", 13},
        {"ps_1_2", 12}, {"ps_1_1", 11}, {"ps_1_0", 0},  {"", 0},
    };
    for (const auto& [profile, number] : numbers) {
        EXPECT_EQ(ShaderSettings::ProfileNumber(profile, "ps"), number) << profile;
    }
    // A lowered level is not raised again by a better profile.
    ShaderSettings settings;
    // The first call brings the effect level down to 1. The second would allow 2, but the lower
    // value stays.
    settings.LowerLevels("ps_1_1", "vs_1_1");
    settings.LowerLevels("ps_2_0", "vs_2_0");
    EXPECT_EQ(settings.effectLevel, 1);
}

// Files are created step by step to show the search order: nothing found, then the shader folder,
// then the current directory, which wins when both have the file. This test has no fixture, so it
// restores the current directory itself.
TEST(CompiledEffectNameTest, EveryLevelAndWhereTheFileIs) {
    const std::string start = platform::files::CurrentDirectory();
    char scratch[] = "/tmp/pelagon-shaders-XXXXXX";
    const fs::path root = mkdtemp(scratch);
    fs::create_directories(root / "current");
    fs::create_directories(root / "shaders");
    platform::files::SetCurrentDirectory(
        platform::files::ToWindowsPath((root / "current").string()));
    // The folder ends in a backslash because the file name is appended to it directly.
    const std::string folder = platform::files::ToWindowsPath((root / "shaders").string()) + "\\";

    struct Level {
        int level;
        const char* file;
    };
    // Levels 0 and 1 add their number to the name; from 2 upwards the plain name is used, so 5
    // behaves like 2.
    const Level levels[] = {{0, "SandGround_0.fxo"},
                            {1, "SandGround_1.fxo"},
                            {2, "SandGround.fxo"},
                            {5, "SandGround.fxo"}};
    for (const Level& level : levels) {
        ShaderSettings settings;
        settings.folder = folder;
        settings.effectLevel = level.level;
        EXPECT_EQ(settings.CompiledEffectName("SandGround.fx"), "") << level.level;
        std::ofstream(root / "shaders" / level.file) << "x";
        EXPECT_EQ(settings.CompiledEffectName("SandGround.fx"), folder + level.file);
        std::ofstream(root / "current" / level.file) << "x";
        // A hit in the current directory is given back as the bare name, without the folder in
        // front.
        EXPECT_EQ(settings.CompiledEffectName("SandGround.fx"), level.file);
        // Levels 2 and 5 share one file name, so files left from level 2 would break the "nothing
        // found" check of level 5.
        fs::remove(root / "current" / level.file);
        fs::remove(root / "shaders" / level.file);
    }
    // Only the file-name part is looked for in the shader folder.
    ShaderSettings settings;
    settings.folder = folder;
    std::ofstream(root / "shaders" / "PP_ColorGBlurH.fxo") << "x";
    EXPECT_EQ(settings.CompiledEffectName("PostProcess\\PP_ColorGBlurH.fx"),
              folder + "PP_ColorGBlurH.fxo");

    // Leave the scratch folder before deleting it, so the process is not left in a directory that
    // no longer exists.
    platform::files::SetCurrentDirectory(start);
    fs::remove_all(root);
}

// Without a device a handle has no effect and reports nothing. The failed load at device creation
// shows two boxes, and asking the handle again adds no third.
TEST_F(EffectServicesTest, MissingEffectShowsTheErrorBoxes) {
    ShaderSettings::Instance().effectLevel = 0;
    EffectHandle handle("NoSuchEffect.fx");
    EXPECT_EQ(handle.GetEffect(), nullptr);
    EXPECT_TRUE(g_boxes.empty());
    EffectManager::Instance().OnCreateDevice(device_);
    EXPECT_EQ(handle.GetEffect(), nullptr);
    // The two spaces after "Error!" enclose the place of the file name; no compiled file was
    // found, so none is shown there.
    EXPECT_EQ(g_boxes, (std::vector<std::string>{"Kesh: Load Effect Error!  not exist !\n",
                                                 "Kesh: Failed Effect"}));
}

TEST_F(EffectServicesTest, TheBoxItselfDoesNotWaitWhenNonInteractive) {
    // Passing null takes the recorder out and brings back the built-in box, which here writes to
    // standard error instead of waiting for a click.
    SetEffectErrorBox(nullptr);
    ShaderSettings::Instance().effectLevel = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShaderSettings::Instance().LoadSharedEffect(device_, "Missing.fx"), nullptr);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Kesh"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Load Effect Error!  not exist !"), std::string::npos) << shown;
}

// The file is found but no effect can be made from it, so the message carries the resolved name,
// ending in ".fxo", not the ".fx" name that was asked for. Effect level 2 from the fixture means
// no number is added.
TEST_F(EffectServicesTest, CorruptCompiledFileShowsItsName) {
    char scratch[] = "/tmp/pelagon-corrupt-XXXXXX";
    const fs::path root = mkdtemp(scratch);
    std::ofstream(root / "Broken.fxo") << "PFXO but nothing after it";
    const std::string name = platform::files::ToWindowsPath((root / "Broken.fx").string());
    EXPECT_EQ(ShaderSettings::Instance().LoadSharedEffect(device_, name), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Kesh: Load Effect Error! " +
                              platform::files::ToWindowsPath((root / "Broken.fxo").string()) +
                              " not exist !\n");
    fs::remove_all(root);
}

TEST_F(EffectServicesTest, ResourcesShareCachedEffectsAndThePool) {
    // A handle taken before the device exists gets its effect at device creation.
    EffectHandle global("GlobalParameter.fx");
    EXPECT_EQ(global.GetEffect(), nullptr);
    EffectManager::Instance().OnCreateDevice(device_);
    ASSERT_NE(global.GetEffect(), nullptr);

    // Two names that resolve to the same compiled file share one effect.
    EffectHandle probe("Probe.fx");
    EffectHandle sameProbe("PostProcess\\Probe.fx");
    ASSERT_NE(probe.GetEffect(), nullptr);
    EXPECT_EQ(probe.GetEffect(), sameProbe.GetEffect());
    // A new handle for a known name leads to the same resource object, not just to the same
    // effect.
    EXPECT_EQ(GetImpl(EffectHandle("Probe.fx")), GetImpl(probe));
    // Three names were asked for, but the cache counts compiled files: the global one and the
    // probe.
    EXPECT_EQ(EffectCache::Instance().Count(), 2u);

    // A shared parameter set on the global effect is what the probe's passes read.
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Effects created with the same pool share their shared parameters, so a value set through one
    // is readable through the other.
    global.GetEffect()->SetVector("g_cDiffuseColor1", colour);
    float seen[4] = {};
    probe.GetEffect()->GetVector("g_cDiffuseColor1", seen);
    EXPECT_EQ(std::vector<float>(seen, seen + 4), std::vector<float>(colour, colour + 4));

    EXPECT_EQ(EffectCache::Instance().OnLostDevice(), platform::kOk);
    EXPECT_EQ(EffectCache::Instance().OnResetDevice(device_, nullptr), platform::kOk);

    // Destruction leaves the resources without effects; a new device loads them again.
    EffectManager::Instance().OnDestroyDevice();
    EffectCache::Instance().OnDestroyDevice();
    EXPECT_EQ(probe.GetEffect(), nullptr);
    EXPECT_EQ(EffectCache::Instance().GetPool(), nullptr);
    EXPECT_EQ(EffectCache::Instance().Count(), 0u);
    // No pool is handed to the cache again before this, and the effects still load.
    EffectManager::Instance().OnCreateDevice(device_);
    EXPECT_NE(probe.GetEffect(), nullptr);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(EffectServicesTest, TheRegistryDrivesTheManagerAndTheCache) {
    DeviceListenerRegistry& registry = DeviceListenerRegistry::Instance();
    EffectHandle global("GlobalParameter.fx");
    // Only the cache is registered here; the registry reaches the manager without being told about
    // it.
    registry.RegisterEffectCache(&EffectCache::Instance());
    registry.OnCreateDevice(device_);
    ASSERT_NE(global.GetEffect(), nullptr);
    EXPECT_EQ(EffectCache::Instance().Count(), 1u);
    // A handle taken while the device exists loads at once.
    EXPECT_NE(EffectHandle("Probe.fx").GetEffect(), nullptr);
    EXPECT_EQ(registry.OnLostDevice(), platform::kOk);
    EXPECT_EQ(registry.OnDestroyDevice(), platform::kOk);
    EXPECT_EQ(global.GetEffect(), nullptr);
    EXPECT_EQ(EffectCache::Instance().Count(), 0u);
}

TEST_F(EffectServicesTest, LevelOneLoadsTheFallbackVariant) {
    ShaderSettings::Instance().effectLevel = 1;
    // At level 1 the name resolves to "Probe_1.fxo". The caller owns a reference to the result and
    // releases it at the end.
    platform::fx::Effect* effect = ShaderSettings::Instance().LoadSharedEffect(device_, "Probe.fx");
    ASSERT_NE(effect, nullptr);
    // The level-1 variant lacks the technique that needs level 2.
    EXPECT_EQ(effect->GetTechniqueByName("ScreenQuad"), nullptr);
    EXPECT_NE(effect->GetTechniqueByName("Solid"), nullptr);
    effect->Release();
}

// Follows the reference counts. Loading leaves one reference with the cache and one with the
// caller, and inserting under the same key drops the cache's.
TEST_F(EffectServicesTest, InsertReplacesAndReleases) {
    EffectCache& cache = EffectCache::Instance();
    platform::fx::Effect* first =
        ShaderSettings::Instance().LoadSharedEffect(device_, "GlobalParameter.fx");
    ASSERT_NE(first, nullptr);
    platform::fx::Effect* second = nullptr;
    // Created directly, past the cache, so that it is a second object for the same file. The path
    // has to be spelled as the settings build it, or Insert would add an entry instead of
    // replacing one.
    ASSERT_EQ(platform::fx::CreateEffectFromFile(device_, ".\\Shader\\GlobalParameter.fxo", pool_,
                                                 &second, nullptr),
              platform::kOk);
    cache.Insert(".\\Shader\\GlobalParameter.fxo", second);
    // The cache gave up its reference of the first; the caller holds the last one.
    EXPECT_EQ(first->Release(), 0u);
    platform::fx::Effect* found = cache.Find(".\\Shader\\GlobalParameter.fxo");
    EXPECT_EQ(found, second);
    found->Release();
    // Creation, Insert and Find took one reference each, three in all. After two releases the one
    // left belongs to the cache.
    EXPECT_EQ(second->Release(), 1u);
}

} // namespace
