#pragma once
// Which kind of device the game runs on. Decided when the program is built: the desktop
// build is never Android or iOS, so code that asks takes the desktop path honestly.

namespace engine {

enum class DevicePlatform { Desktop, Android, Ios };

constexpr DevicePlatform runningPlatform() {
#if defined(__ANDROID__)
    return DevicePlatform::Android;
#elif defined(__APPLE__) && defined(SEEDLING_IOS)
    return DevicePlatform::Ios;
#else
    return DevicePlatform::Desktop;
#endif
}

// "Are we running on Android": the Android bridge and runtime permissions exist only there.
constexpr bool runningOnAndroid() { return runningPlatform() == DevicePlatform::Android; }

}  // namespace engine
