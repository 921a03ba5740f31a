/*
 * Builds the four embedded figure templates in a test world and checks that they carry the role,
 * skin, animator controller, death effect and fill bar their table row asks for. The fixture
 * registers the game types and installs the loaders first, then hands the library to the world, so
 * that Load can turn a template name into a live Ally. A single table drives the test, with the
 * template name traced into any failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "crowd/Ally.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/anim/Animator.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/ui/Image.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

// The shipped figure templates.
class FigureContentTest : public ::testing::Test {
 protected:
  FigureContentTest() : lib(AssetSource::Embedded(EmbeddedFiles())) {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
  }
  // Gives null when the template can't be loaded, can't be instantiated or holds no Ally, so a
  // caller has to check the result before using it.
  Ally* Load(const std::string& name) {
    auto t = test::Must(lib.LoadTemplate(name));
    if (!t) return nullptr;
    SceneObject* o = test::Must(Instantiate(*w, *t, nullptr));
    return o ? o->GetComponentInChildren<Ally>(true) : nullptr;
  }
  // Declared before the world so that it is destroyed after it: the world keeps a plain pointer to
  // this library.
  AssetLibrary lib;
  TestWorld w;
};

TEST_F(FigureContentTest, EveryFigureHasItsRoleSkinAnimationsAndBurst) {
  struct Case {
    const char* name;
    AllyType type;
    bool guard;
    bool bar;
  };
  const Case cases[] = {{"objects/Figure", AllyType::Normal, false, true},
                        {"objects/Enemy", AllyType::Enemy, false, false},
                        {"objects/Guard", AllyType::Enemy, true, false},
                        {"objects/RainbowFigure", AllyType::Rainbow, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ally* a = Load(c.name);
    // A missing figure ends the whole test, so the rows after it are not tried.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Type, c.type);
    EXPECT_EQ(a->GuardingCastle, c.guard);
    EXPECT_GT(a->AttackDamage, 0);
    ASSERT_TRUE(a->Skin);
    ASSERT_NE(a->Skin->sharedMaterial(0), nullptr);
    EXPECT_EQ(a->Skin->sharedMaterial(0)->shader(), "FigureFill");
    ASSERT_TRUE(a->Anim);
    ASSERT_TRUE(a->Anim->controller);
    for (const char* trigger : {"Run", "Attack1", "Attack2", "Idle1", "Idle2", "Idle3", "Idle4", "Dance1", "Dance2"})
      EXPECT_TRUE(a->Anim->controller->HasTrigger(trigger)) << trigger;
    EXPECT_GE(a->Anim->controller->FindFloat("Random"), 0);
    EXPECT_TRUE(a->DeathFX);
    EXPECT_EQ(static_cast<bool>(a->FillBar), c.bar);
    if (c.bar) {
      // The bar's parent starts switched off, so a fresh figure doesn't show its bar.
      EXPECT_FALSE(a->FillBar->transform().parent()->gameObject().activeSelf());
    }
    if (c.type == AllyType::Normal) {
      Collider* own = a->gameObject().GetComponent<Collider>();
      ASSERT_NE(own, nullptr);
      EXPECT_TRUE(own->isTrigger);
      EXPECT_EQ(a->gameObject().tag, "Ally");
    }
  }
}

}  // namespace
}  // namespace hue::test
