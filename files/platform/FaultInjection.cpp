// The counter of files/platform/FaultInjection.h, shared by the primitives of every system and
// by the policy over them (without SEQUORA_FAULT_INJECTION only the checked close, straight to
// the system).

#include "files/platform/FaultInjection.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace sequora {

#ifdef SEQUORA_FAULT_INJECTION
namespace faults {
namespace {
std::atomic<long> g_calls{0};
std::atomic<long> g_failAt{0};
std::atomic<int> g_error{0};
std::atomic<const char*> g_failed{nullptr};
std::atomic<const char*> g_always{nullptr};
std::atomic<int> g_alwaysError{0};
std::atomic<int> g_pendingWriteError{0};  // the failure of the write after one cut short
}  // namespace

void FailCall(long n, int error) {
    g_calls = 0;
    g_failed = nullptr;
    g_pendingWriteError = 0;
    g_error = error;
    g_failAt = n;
}

void AlwaysFail(const char* name, int error) {
    g_alwaysError = error;
    g_always = name;
}

long CallsMade() { return g_calls; }

std::string FailedCall() {
    const char* name = g_failed;
    return name ? name : "";
}

bool Inject(const char* name) {
    if (const char* always = g_always; always && std::strcmp(always, name) == 0) {
        errno = g_alwaysError;
        return true;
    }
    const long call = ++g_calls;
    if (call != g_failAt) return false;
    g_failed = name;
    errno = g_error;
    return true;
}

long Writable(const char* name, std::size_t count) {
    if (const int pending = g_pendingWriteError.exchange(0)) {
        errno = pending;
        return -1;
    }
    if (!Inject(name)) return static_cast<long>(count);
    if (errno != ENOSPC || count < 2) return -1;
    g_pendingWriteError = ENOSPC;
    return static_cast<long>(count / 2);
}
}  // namespace faults
#endif

int faults::CheckedClose(primitive::Handle handle) {
#ifdef SEQUORA_FAULT_INJECTION
    if (Inject("close")) {
        const int error = errno;
        primitive::Close(handle);
        return error == EINTR ? 0 : error;
    }
#endif
    const int error = primitive::Close(handle);
    return error == EINTR ? 0 : error;
}

}  // namespace sequora
