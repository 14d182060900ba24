#pragma once
// What the platform the program runs on offers beyond standard C++: threads, and storage that
// needs telling when files change. The desktop has threads and a disk that keeps what is
// written; a web page built without shared memory has no threads, and keeps its data directory
// in the browser's storage, copied there after each change.

namespace engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

// Puts the calling thread behind the others in the queue for the processor (work done ahead,
// off the game thread: on a single core it must not take the frames' time). Does nothing where
// the system offers no such thing.
void lowerThreadPriority();

// Hands the pages of freed memory back to the system where the allocator keeps them (glibc keeps
// what a thread freed in that thread's own arena, resident though unused); elsewhere it does
// nothing. Costs about a millisecond after a scene's worth was freed: call it between frames'
// real work, not inside a loop.
void releaseFreedMemory();

// A file of the data directory was written or removed. On the web this starts copying the
// data directory to the browser's persistent storage (one copy at a time; changes made during
// one are copied by another right after); elsewhere it does nothing.
void persistentFilesChanged();

}  // namespace engine
