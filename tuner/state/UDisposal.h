#pragma once

#include <future>
#include <memory>

// Frees what it is given on a worker thread, one thing after another: a million samples take
// longer to free than the window's thread may wait. The last one is waited for at destruction.
class TDisposal {
public:
    template <typename T> void Dispose(std::unique_ptr<T> Owned) {
        if (!Owned) return;
        if (Last.valid()) Last.wait();
        Last =
            std::async(std::launch::async, [owned = std::move(Owned)]() mutable { owned.reset(); });
    }

private:
    std::future<void> Last;
};
