#include "core/PerThread.h"

namespace sequora {

namespace {
// The calling thread's objects, the last made first: a pointer, which has no destructor.
thread_local detail::PerThreadNode* tObjects = nullptr;
}  // namespace

void detail::KeepUntilEndOfThread(PerThreadNode* node) {
    node->next = tObjects;
    tObjects = node;
}

void EndOfThread() {
    // Empty where the objects are plain thread_local ones.
    while (detail::PerThreadNode* node = tObjects) {
        tObjects = node->next;
        node->destroy(node->slot);
        delete node;
    }
}

}  // namespace sequora
