#pragma once

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

// Frees what it is given on worker threads: a million samples take longer to free than the
// window's thread may wait, so it never waits for an earlier one. What is still being freed is
// waited for at destruction.
class TDisposal {
public:
    template <typename T> void Dispose(std::unique_ptr<T> Owned) {
        if (!Owned) return;
        Pending.erase(std::remove_if(Pending.begin(), Pending.end(),
                                     [](const std::future<void>& f) {
                                         return f.wait_for(std::chrono::seconds(0)) ==
                                                std::future_status::ready;
                                     }),
                      Pending.end());
        Pending.push_back(std::async(std::launch::async,
                                     [owned = std::move(Owned)]() mutable { owned.reset(); }));
    }

private:
    std::vector<std::future<void>> Pending;
};
