#include "game/GameComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/ai/AI_Bike_Settings.h"
#include "game/ai/AI_Color_Picker.h"
#include "game/ai/AI_Movement.h"
#include "game/ai/AI_NamePlate.h"
#include "game/ai/AI_Path.h"
#include "game/ai/Node_Speed_Info.h"
#include "game/autopilot/Autopilot.h"
#include "game/bike/BikeComponents.h"
#include "game/camera/BikeSwitch.h"
#include "game/bike/Nitro_Script.h"
#include "game/bike/PoliceLights.h"
#include "game/bike/Skidmarks.h"
#include "game/bike/WheelSkidmarks.h"
#include "game/camera/calculateSpeed.h"
#include "game/race/Camera_SE.h"
#include "game/race/Camera_SE_Mod.h"
#include "game/camera/Custom_LookAt.h"
#include "game/camera/RearLookAt.h"
#include "game/camera/JumpCamera.h"
#include "game/camera/followCam.h"
#include "game/camera/RiderCameraComponents.h"
#include "game/common/ILDS.h"
#include "game/race/Arrow_Manager.h"
#include "game/hazards/HazardComponents.h"
#include "game/race/Challenge_Manager.h"
#include "game/race/Mode_Accent.h"
#include "game/menu/MenuComponents.h"
#include "game/race/Bike_Checkpoints.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Bike_Ranking.h"
#include "game/race/Complete_Level.h"
#include "game/race/Fall_Guard.h"
#include "game/race/Stuck_Guard.h"
#include "game/race/Graphics_Manger.h"
#include "game/common/SoundBank.h"
#include "game/race/Level_Stats.h"
#include "game/race/Race_Manager.h"
#include "game/track/TrackRecipe.h"
#include "game/track/TrackStrip.h"
#include "game/services/ServicesComponents.h"

namespace game {

void registerGameComponents() {
  engine::registerPhysicsComponents();
  engine::registerAudioComponents();
  engine::registerRenderComponents();
  engine::registerUiComponents();
  engine::registerAnimComponents();
  engine::ComponentRegistry::instance().add<ILDS>("ILDS");
  engine::ComponentRegistry::instance().add<TrackStrip>("TrackStrip");
  engine::ComponentRegistry::instance().add<Level_Stats>("Level_Stats");
  engine::ComponentRegistry::instance().add<Race_Manager>("Race_Manager");
  engine::ComponentRegistry::instance().add<Complete_Level>("Complete_Level");
  engine::ComponentRegistry::instance().add<Bike_Checkpoints>("Bike_Checkpoints");
  engine::ComponentRegistry::instance().add<Fall_Guard>("Fall_Guard");
  engine::ComponentRegistry::instance().add<Stuck_Guard>("Stuck_Guard");
  engine::ComponentRegistry::instance().add<Bike_Manager>("Bike_Manager");
  engine::ComponentRegistry::instance().add<Graphics_Manger>("Graphics_Manger");
  engine::ComponentRegistry::instance().add<TrackRecipe>("TrackRecipe");
  engine::ComponentRegistry::instance().add<Challenge_Manager>("Challenge_Manager");
  engine::ComponentRegistry::instance().add<Mode_Accent>("Mode_Accent");
  registerHazardComponents();
  engine::ComponentRegistry::instance().add<AI_Path>("AI_Path");
  engine::ComponentRegistry::instance().add<Node_Speed_Info>("Node_Speed_Info");
  engine::ComponentRegistry::instance().add<AI_Bike_Settings>("AI_Bike_Settings");
  engine::ComponentRegistry::instance().add<AI_Movement>("AI_Movement");
  engine::ComponentRegistry::instance().add<AI_Color_Picker>("AI_Color_Picker");
  engine::ComponentRegistry::instance().add<AI_NamePlate>("AI_NamePlate");
  engine::ComponentRegistry::instance().add<Bike_Ranking>("Bike_Ranking");
  engine::ComponentRegistry::instance().add<Autopilot>("Autopilot");
  registerBikeComponents();
  registerRiderCameraComponents();
  // Camera framing and look-at cameras, skid marks, nitro pickups and bike accessories, guidance arrows.
  auto& r = engine::ComponentRegistry::instance();
  r.add<Camera_SE>("Camera_SE");
  r.add<Camera_SE_Mod>("Camera_SE_Mod");
  r.add<followCam>("followCam");
  r.add<JumpCamera>("JumpCamera");
  r.add<RearLookAt>("RearLookAt");
  r.add<Custom_LookAt>("Custom_LookAt");
  r.add<Skidmarks>("Skidmarks");
  r.add<WheelSkidmarks>("WheelSkidmarks");
  r.add<Nitro_Script>("Nitro_Script");
  r.add<calculateSpeed>("calculateSpeed");
  r.add<PoliceLights>("PoliceLights");
  r.add<BikeSwitch>("BikeSwitch");
  r.add<Arrow_Manager>("Arrow_Manager");
  registerServicesComponents();
  registerMenuComponents();
  // The clips the components name; nothing is synthesised until a clip is played.
  registerSoundBank();
}

}  // namespace game
