/*
 * Describes how scene files set up the physics components and registers those components by name.
 * Each fields function binds a scene-file key to a setter, a custom reader or a plain member, most
 * numbers with a permitted range. The concrete colliders first add the shared Collider fields,
 * then their own. Polygon and edge outlines go through one reader, which checks the list before
 * the collider sees it.
 */
#include "engine/physics/physics_components.h"

#include "engine/content/component_registry.h"
#include "engine/core/json_io.h"
#include "engine/physics/collider.h"
#include "engine/physics/one_way_platform.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {
constexpr Range kLocalRange{-1e4, 1e4};  // metres from the body: offsets, outline points
// The text in kOutlineKind repeats this number, so change both together.
constexpr size_t kMaxOutlinePoints = 1024;
}  // namespace

// Through the setters, so that a live body follows. Every number here reaches Box2D, which
// asserts on what it cannot hold (a negative damping, a radius of 3e38).
void RigidBody::fields(Fields<RigidBody>& f) {
    f.enumSetter("bodyType", &RigidBody::setBodyType,
                 {{"dynamic", BodyType::Dynamic}, {"kinematic", BodyType::Kinematic}, {"static", BodyType::Static}})
        .setter("mass", &RigidBody::setMass, Range{0, 1e6})
        .setter("gravityScale", &RigidBody::setGravityScale, Range{-1e3, 1e3})
        .setter("fixedRotation", &RigidBody::setFixedRotation)
        .setter("linearDamping", &RigidBody::setLinearDamping, Range{0, 1e4})
        .setter("angularDamping", &RigidBody::setAngularDamping, Range{0, 1e4})
        .setter("bullet", &RigidBody::setBullet)
        .setter("simulated", &RigidBody::setSimulated);
}

void Collider::fields(Fields<Collider>& f) {
    f.setter("offset", &Collider::setOffset, kLocalRange)
        .setter("isTrigger", &Collider::setTrigger)
        .setter("friction", &Collider::setFriction, Range{0, 1e3})
        .setter("bounciness", &Collider::setBounciness, Range{0, 10})
        .setter("density", &Collider::setDensity, Range{0, 1e6});
}

void BoxCollider::fields(Fields<BoxCollider>& f) {
    // The base view lets Collider::fields add the common keys to this component's set; without it
    // a box would not accept offset, isTrigger and the rest.
    auto base = f.base<Collider>();
    Collider::fields(base);
    f.setter("size", &BoxCollider::setSize, kSizeRange);
}

void CircleCollider::fields(Fields<CircleCollider>& f) {
    auto base = f.base<Collider>();
    Collider::fields(base);
    f.setter("radius", &CircleCollider::setRadius, kSizeRange);
}

namespace {
// An outline: a bounded list of points, each within reach of the body.
template <class C>
Status readOutline(C& c, const nlohmann::json& j, ReferenceResolver& r) {
    // The count is checked before parsing, so an oversized list is refused without building its
    // points.
    if (read::listSize(j) > kMaxOutlinePoints)
        return Error{"expected at most " + std::to_string(kMaxOutlinePoints) + " points, got " +
                     std::to_string(read::listSize(j))};
    std::vector<Vec2> points;
    Status parsed = FieldReader<std::vector<Vec2>>::read(j, points, r, kLocalRange);
    // The collider is touched only when the whole list parsed; on an error it keeps the points it
    // had, and the error goes back to the caller.
    if (parsed) c.setPoints(std::move(points));
    return parsed;
}
const std::string kOutlineKind = "a list of at most 1024 [x, y], each " + read::numberKind(kLocalRange);
}  // namespace

void PolygonCollider::fields(Fields<PolygonCollider>& f) {
    auto base = f.base<Collider>();
    Collider::fields(base);
    f.custom("points", kOutlineKind, readOutline<PolygonCollider>);
}

void EdgeCollider::fields(Fields<EdgeCollider>& f) {
    auto base = f.base<Collider>();
    Collider::fields(base);
    f.custom("points", kOutlineKind, readOutline<EdgeCollider>).setter("loop", &EdgeCollider::setLoop);
}

void OneWayPlatform::fields(Fields<OneWayPlatform>& f) {
    // A plain member is enough here: the contact listener reads the arc when it decides a contact,
    // so no fixture has to be rebuilt.
    f.field("surfaceArc", &OneWayPlatform::surfaceArc, Range{0, 360});
}

// These strings are the component names used in scene files, so renaming one breaks the scenes
// that use it. Collider itself is abstract and is not registered; its fields arrive through the
// concrete shapes.
void registerPhysicsComponents(ComponentRegistry& registry) {
    registry.add<RigidBody>("RigidBody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<CircleCollider>("CircleCollider");
    registry.add<PolygonCollider>("PolygonCollider");
    registry.add<EdgeCollider>("EdgeCollider");
    registry.add<OneWayPlatform>("OneWayPlatform");
}

}  // namespace engine
