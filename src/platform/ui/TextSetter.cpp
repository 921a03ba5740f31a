/*
 * Writes a string to the Text on the same object, or logs one warning per component when there is
 * none.
 */
#include "platform/ui/TextSetter.h"

#include "platform/core/World.h"
#include "platform/services/Log.h"
#include "platform/ui/Text.h"

namespace hue {

void TextSetter::SetText(std::string text) {
  if (Text* label = gameObject().GetComponent<Text>()) {
    label->text = std::move(text);
    return;
  }
  if (warned_) return;
  warned_ = true;
  world().log.Warning("TextSetter on \"" + gameObject().name + "\": the object has no Text to set");
}

}  // namespace hue
