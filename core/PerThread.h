#pragma once
// Objects kept per thread, such as a measure's scratch tables. Where the C++ runtime keeps its
// promise they are plain thread_local objects. The MinGW runtime does not: at the end of a thread
// it gives back the thread's storage of thread_local objects before it runs their destructors,
// which then read and free memory that is no longer theirs (a crash at the end of some worker
// threads). There a per-thread object is made on the heap at its first use and reached through a
// thread_local pointer, which has no destructor, and every thread the engine starts frees its
// objects with EndOfThread() before it ends; a thread that does not (the main thread) keeps them
// until the process ends.
//
//   SEQUORA_PER_THREAD(std::vector<int>, lengths);        // thread_local std::vector<int> lengths;
//   SEQUORA_PER_THREAD(std::vector<char>, buffer, 4096);  // ... buffer(4096);
//   std::thread worker([&] { const ThreadEnd end; ... });

#include <utility>

namespace sequora {

// Frees the calling thread's per-thread objects, the last made first; a later use makes them
// anew. Does nothing where per-thread objects are plain thread_local objects.
void EndOfThread();

// The first line of the function of every thread the engine starts: EndOfThread() when the
// function returns, however it returns.
struct ThreadEnd {
    ThreadEnd() = default;
    ThreadEnd(const ThreadEnd&) = delete;
    ThreadEnd& operator=(const ThreadEnd&) = delete;
    ~ThreadEnd() { EndOfThread(); }
};

namespace detail {

struct PerThreadNode {
    void* slot;                   // the object's thread_local pointer
    void (*destroy)(void* slot);  // deletes the object and empties its pointer
    PerThreadNode* next;
};
void KeepUntilEndOfThread(PerThreadNode* node);

template <class T>
void DestroyPerThread(void* slot) {
    T*& object = *static_cast<T**>(slot);
    delete object;
    object = nullptr;
}

template <class T, class... Args>
T& PerThreadObject(T*& slot, Args&&... args) {
    if (!slot) {
        slot = new T(std::forward<Args>(args)...);
        KeepUntilEndOfThread(new PerThreadNode{&slot, &DestroyPerThread<T>, nullptr});
    }
    return *slot;
}

}  // namespace detail
}  // namespace sequora

#if defined(__MINGW32__)
#define SEQUORA_PER_THREAD(Type, name, ...)              \
    static thread_local Type* name##PerThread = nullptr; \
    Type& name =                                         \
        ::sequora::detail::PerThreadObject<Type>(name##PerThread __VA_OPT__(, ) __VA_ARGS__)
#else
#define SEQUORA_PER_THREAD(Type, name, ...) thread_local Type name __VA_OPT__((__VA_ARGS__))
#endif
