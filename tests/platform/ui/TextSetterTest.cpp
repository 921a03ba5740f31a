/*
 * Takes a button action that changes a text the whole way from JSON to the label. Build parses a
 * template and instantiates it, Tap feeds a press and a release to the world's input, and the
 * click hands the action's string to the TextSetter, which writes it to the Text on the same
 * object. An unfit argument is refused at load, while a setter with no Text beside it loads and
 * only warns when used.
 */
#include "platform/ui/TextSetter.h"

#include <gtest/gtest.h>

#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

// A button (400 x 200 px at the middle of a 1080 x 1920 screen) whose action is data.
SceneObject* Build(World& w, AssetLibrary& lib, const std::string& action, std::string& error) {
  // The action is pasted into the onClick list as raw JSON, so it has to be a complete object.
  const std::string text = R"({"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Label", "components": [{"type": "Text", "text": "Tap"}, {"type": "TextSetter"}]},
      {"name": "Plain", "components": [{"type": "TextSetter"}]},
      {"name": "Go", "components": [{"type": "UIRect", "sizeDelta": [400, 200]}, {"type": "Image"},
                                    {"type": "Button", "onClick": [)" +
                           action + "]}]}]}";
  Template t("ui/Setter");
  if (Status parsed = t.Parse(text, lib); !parsed) {
    error = parsed.error().message;
    return nullptr;
  }
  Result<SceneObject*> root = Instantiate(w, t, nullptr);
  if (!root) error = root.error().message;
  return root.value_or(nullptr);
}

void Tap(TestWorld& tw) {
  tw->input.PressPointer({540, 960});
  // Without this step the press and the release would share a frame.
  tw.Step();
  tw->input.ReleasePointer({540, 960});
  tw.Step();
}

TEST(TextSetter, AClickSetsTheLabelFromTheActionsArgument) {
  TestWorld tw;
  // Puts the button's centre at (540, 960), the point that Tap presses.
  tw->screen = {1080, 1920};
  AssetLibrary lib;
  std::string error;
  SceneObject* root = Build(*tw, lib, R"({"target": "Label", "method": "SetText", "argument": "Splash!"})", error);
  ASSERT_TRUE(root) << error;
  tw.Step();
  Text* label = root->transform().Find("Label")->gameObject().GetComponent<Text>();
  EXPECT_EQ(label->text, "Tap");
  Tap(tw);
  EXPECT_EQ(label->text, "Splash!");
}

TEST(TextSetter, BadBindingsAndAMissingLabelAreSaid) {
  TestWorld tw;
  AssetLibrary lib;
  std::string error;
  // The method takes the text: an action without one, or with a number, does not load.
  for (const char* action :
       {R"({"target": "Label", "method": "SetText"})", R"({"target": "Label", "method": "SetText", "argument": 3})"}) {
    EXPECT_FALSE(Build(*tw, lib, action, error)) << action;
    EXPECT_NE(error.find("takes a string"), std::string::npos) << error;
  }
  SceneObject* root = Build(*tw, lib, R"({"target": "Plain", "method": "SetText", "argument": "x"})", error);
  ASSERT_TRUE(root) << error;
  auto* setter = root->transform().Find("Plain")->gameObject().GetComponent<TextSetter>();
  setter->SetText("a");
  setter->SetText("b");
  // Two calls may give only one warning, found by the object's quoted name.
  int said = 0;
  for (const Log::Line& l : tw->log.lines)
    said += l.level == LogLevel::Warning && l.text.find("\"Plain\"") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace hue
