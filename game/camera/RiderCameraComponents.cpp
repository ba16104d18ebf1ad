#include "game/camera/RiderCameraComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/Bike_Air_Controls.h"
#include "game/bike/RiderFigure.h"
#include "game/bike/RiderVisibility.h"
#include "game/bike/logHitter.h"
#include "game/camera/BikeCamera.h"

namespace game {

void registerRiderCameraComponents() {
  engine::registerAnimComponents();
  auto& r = engine::ComponentRegistry::instance();
  r.add<engine::ConeTwistJoint>("ConeTwistJoint");
  r.add<engine::HingeJoint>("HingeJoint");
  r.add<BikeAnimation>("BikeAnimation");
  r.add<Bike_Air_Controls>("Bike_Air_Controls");
  r.add<logHitter>("logHitter");
  r.add<RiderFigure>("RiderFigure");
  r.add<RiderVisibility>("RiderVisibility");
  r.add<BikeCamera>("BikeCamera");
}

}  // namespace game
