/*
 * Cuts a byte range into pieces at line ends and parses pieces on worker threads while the calling
 * thread delivers them in order. Both sides share the counters, done marks and stop flag under one
 * mutex, and one condition variable wakes them. With a single piece or thread, everything runs on
 * the caller.
 */
#include "ULogPieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

std::vector<const char*> CutAtLineEnds(const char* begin, const char* end, qsizetype PieceBytes) {
    std::vector<const char*> bounds{begin};
    const char* p = begin;
    while (end - p > PieceBytes) {
        // With PieceBytes 10 and the first line end from there an LF at offset 12, the next piece
        // starts at 13.
        const char* q = p + PieceBytes;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        if (q == end) break;
        // Past the line end; a CR takes its LF along.
        if (*q == '\r' && q + 1 < end && q[1] == '\n') ++q;
        p = q + 1;
        if (p < end) bounds.push_back(p);
    }
    bounds.push_back(end);
    return bounds;
}

unsigned ReaderThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

void RunPiecesInOrder(size_t Count, unsigned Threads, size_t Ahead,
                      const std::function<void(size_t)>& Parse,
                      const std::function<bool(size_t)>& Deliver) {
    if (Count == 0) return;
    if (Count == 1 || Threads <= 1) {
        for (size_t i = 0; i < Count; ++i) {
            Parse(i);
            if (!Deliver(i)) return;
        }
        return;
    }
    std::mutex m;
    std::condition_variable changed;
    std::vector<char> done(Count, 0);
    std::vector<std::exception_ptr> failed(Count);
    size_t claimed = 0;   // the next piece to parse
    size_t delivered = 0; // pieces handed on
    bool stop = false;

    auto work = [&] {
        std::unique_lock lock(m);
        for (;;) {
            // With Ahead 4 and 2 delivered, index 5 is the last that may be claimed. Ahead must be
            // at least 1, or no piece is ever claimed.
            changed.wait(lock,
                         [&] { return stop || claimed >= Count || claimed < delivered + Ahead; });
            if (stop || claimed >= Count) return;
            const size_t i = claimed++;
            lock.unlock();
            std::exception_ptr error;
            try {
                Parse(i);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            // A failed piece is marked done too, so the caller wakes and rethrows when its turn
            // comes.
            done[i] = 1;
            failed[i] = error;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    const size_t n = std::min<size_t>(Threads, Count);
    threads.reserve(n);
    std::exception_ptr error;
    try {
        for (size_t t = 0; t < n; ++t)
            threads.emplace_back(work);
        for (size_t i = 0; i < Count; ++i) {
            {
                std::unique_lock lock(m);
                changed.wait(lock, [&] { return done[i] != 0; });
                if (failed[i]) std::rethrow_exception(failed[i]);
            }
            // Called without the lock, so workers go on parsing during a slow delivery.
            const bool more = Deliver(i);
            std::lock_guard lock(m);
            delivered = i + 1;
            changed.notify_all();
            if (!more) break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    {
        // Every path comes through here: destroying a thread not yet joined would terminate the
        // process, so a caught exception waits until after the joins.
        std::lock_guard lock(m);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    if (error) std::rethrow_exception(error);
}
