#pragma once
// Fault injection for the tests of the file layer, in the manner of the storage libraries that
// test every failure path: in a build with SEQUORA_FAULT_INJECTION, every system call that a
// save or an append makes to change a file (open, write, fsync, rename, link, truncate, allocate,
// lock, close, unlink, the owner, mode and attribute calls) goes through one counter, and the
// n-th call from the moment of arming can be made to fail once with a chosen errno. A test runs
// an operation with n = 1, 2, ... until the operation makes fewer than n calls, and checks the
// file after each run. Without SEQUORA_FAULT_INJECTION these functions do not exist and the
// calls go straight to the system.

#include <cerrno>
#include <cstddef>
#include <string>

#include "files/platform/FilePrimitives.h"

namespace sequora::faults {

// Makes the `n`-th injectable system call from now on (1: the next one) fail once with `error`,
// as the system would: -1 with errno set, no effect on the file. `n` 0 only counts the calls.
// The counter is shared by every thread; the tests that use it run one operation at a time.
void FailCall(long n, int error);

// Makes every call named `name` ("fallocate", say) fail with `error` from now on, without
// counting it, until FailCall or AlwaysFail(nullptr, 0): a file system that lacks what the call
// does (EOPNOTSUPP), so that the way round it is tested with every other call failing in turn.
void AlwaysFail(const char* name, int error);

// Counts a call named `name` and says whether it is the one to fail (errno is then set): for the
// wrappers of the system calls, in the file layer and in the scorer's writes to standard output.
bool Inject(const char* name);

// Inject for the wrappers of write and pwrite: how many of their `count` bytes to write, or -1
// (errno set) to fail without writing. A write made to fail with ENOSPC is cut short instead, as
// on a disk that fills up during it: it writes half of its bytes (when it has more than one) and
// the next write fails with ENOSPC without being counted, so that what a failure leaves half
// written is tested too. Other errors fail the call with nothing written.
long Writable(const char* name, std::size_t count);

// The injectable calls made since FailCall.
long CallsMade();

// The name of the call that was made to fail ("write", "fsync", ...), or "" when the n-th call
// has not come yet.
std::string FailedCall();

}  // namespace sequora::faults

// The first statement of a wrapper of a primitive that gives an errno: in a test build the call
// is counted, and fails when its turn has come.
#ifdef SEQUORA_FAULT_INJECTION
#define SEQUORA_FAULT(name) \
    if (::sequora::faults::Inject(name)) return errno
#else
#define SEQUORA_FAULT(name)
#endif

namespace sequora::faults {

// primitive::Close through the fault injection: a close that fails has still released the
// handle, and one that was interrupted has closed it (0).
int CheckedClose(primitive::Handle handle);

}  // namespace sequora::faults
