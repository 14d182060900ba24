#pragma once
// 2D gradient noise (Perlin's improved noise). Deterministic: the same point gives the same
// value on every run and machine. Smooth, about one feature per unit; repeats every 256
// units along each axis.

namespace engine {

// In [-1, 1]; exactly 0 at whole-number points.
float perlinNoise(float x, float y);
// The same mapped to [0, 1] (0.5 at whole-number points), for "noise - 0.5" style swaying.
float perlinNoise01(float x, float y);

}  // namespace engine
