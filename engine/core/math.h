/*
 * Provides plain value types for vectors and colours, plus scalar and vector easing helpers.
 * Binary operators return new values, while the compound forms change the object and return it for
 * chaining. The one piece of state that outlives a call is the velocity that smoothDamp() reads
 * and updates through its reference, so each moving thing needs its own.
 */
#pragma once
// Small value types of the runtime. World units are metres; angles in degrees where stored.

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // Skips the square root; compare it with a squared radius, such as 25 for a distance of 5.
    constexpr float lengthSquared() const { return x * x + y * y; }
    Vec2 normalized() const {
        float l = length();
        // A vector of length 1e-9 or less gives zero instead of a division by almost nothing, so
        // the result does not always have length 1.
        return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: widening is intended
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
};

// Linear RGBA, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// t is not clamped: lerp(0, 10, 1.5f) gives 15.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float moveTowards(float current, float target, float maxDelta) {
    // Landing exactly on the target when the gap fits in one step stops the value from swinging
    // around it: from 0 to 10 by 3 gives 3, 6, 9, 10.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// Critically damped ease-in/ease-out towards `target` (the smoothing of Game Programming
// Gems 4), without a speed limit. `velocity` is the caller's state between calls; reaching
// or passing the target lands on it and clears the state, so it never overshoots.
inline Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt) {
    // The lower bound keeps omega finite when smoothTime is zero or negative.
    const float t = smoothTime > 0.0001f ? smoothTime : 0.0001f;
    const float omega = 2.0f / t;
    const float x = omega * dt;
    // Approximates exp(-x), the decay over this step. With smoothTime 0.5 and dt 0.1, omega is 4,
    // x is 0.4 and k about 0.67; starting at rest from 0 towards 10, step is -4 and the result
    // about 0.62.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - target;
    const Vec3 step = (velocity + change * omega) * dt;
    velocity = (velocity - step * omega) * k;
    Vec3 result = target + (change + step) * k;
    const Vec3 toTarget = target - current, past = result - target;
    // A positive dot product means the result lies beyond the target as seen from the start.
    if (toTarget.x * past.x + toTarget.y * past.y + toTarget.z * past.z > 0) {
        result = target;
        velocity = {};
    }
    return result;
}

}  // namespace engine
