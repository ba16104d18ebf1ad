#include "engine/ui/UiComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEntrance.h"
#include "engine/ui/UiMotion.h"

namespace engine {

void registerUiComponents() {
  auto& r = ComponentRegistry::instance();
  r.add<Canvas>("Canvas");
  r.add<RectTransform>("RectTransform");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<Button>("Button");
  r.add<Slider>("Slider");
  r.add<UiMotion>("UiMotion");
  r.add<UiEntrance>("UiEntrance");
  r.add<RectMask>("RectMask");
  r.add<LayoutGroup>("LayoutGroup");
}

}  // namespace engine
