#include "UMappedSpans.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#ifdef __unix__
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// Read by the signal handler: lock-free atomics only. Begin is set last and cleared first.
struct TSpan {
    std::atomic<uintptr_t> Begin{0};
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Faulted{false};
};
constexpr int kSpans = 64;
TSpan gSpans[kSpans];
std::mutex gSlotsLock;

#ifdef __unix__
uintptr_t gPage = 4096;
struct sigaction gBefore {};

void OnBusFault(int Signal, siginfo_t* Info, void* Context) {
    const auto at = reinterpret_cast<uintptr_t>(Info->si_addr);
    for (TSpan& s : gSpans) {
        const uintptr_t begin = s.Begin.load(std::memory_order_acquire);
        const uintptr_t end = s.End.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end) continue;
        // Every page from this one on lies past the file's new end: zero pages take their
        // place, and the faulting read, done again, reads zeros.
        const uintptr_t first = at & ~(gPage - 1);
        const uintptr_t last = (end + gPage - 1) & ~(gPage - 1);
        void* put = mmap(reinterpret_cast<void*>(first), last - first, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (put == MAP_FAILED) break;
        s.Faulted.store(true, std::memory_order_release);
        return;
    }
    // Not ours: the handler before takes it; the default one is put back and the fault,
    // raised again on return, ends the process as it would have.
    if (gBefore.sa_flags & SA_SIGINFO) {
        gBefore.sa_sigaction(Signal, Info, Context);
    } else if (gBefore.sa_handler != SIG_DFL && gBefore.sa_handler != SIG_IGN) {
        gBefore.sa_handler(Signal);
    } else {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(SIGBUS, &plain, nullptr);
    }
}

bool InstallOnce() {
    static const bool installed = [] {
        gPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction a {};
        a.sa_sigaction = OnBusFault;
        a.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&a.sa_mask);
        return sigaction(SIGBUS, &a, &gBefore) == 0;
    }();
    return installed;
}
#else
bool InstallOnce() {
    return true; // elsewhere a cut file's pages read as zeros and no fault arrives
}
#endif
static_assert(std::atomic<uintptr_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);
} // namespace

bool TMappedSpanWatch::Watch(const void* Begin, size_t Size) {
    if (Slot >= 0 || Size == 0 || !InstallOnce()) return false;
    std::lock_guard lock(gSlotsLock);
    for (int i = 0; i < kSpans; ++i) {
        TSpan& s = gSpans[i];
        if (s.Begin.load(std::memory_order_relaxed) != 0) continue;
        const auto b = reinterpret_cast<uintptr_t>(Begin);
        s.Faulted.store(false, std::memory_order_relaxed);
        s.End.store(b + Size, std::memory_order_relaxed);
        s.Begin.store(b, std::memory_order_release);
        Slot = i;
        return true;
    }
    return false;
}

bool TMappedSpanWatch::Faulted() const {
    return Slot >= 0 && gSpans[Slot].Faulted.load(std::memory_order_acquire);
}

TMappedSpanWatch::~TMappedSpanWatch() {
    if (Slot < 0) return;
    std::lock_guard lock(gSlotsLock);
    gSpans[Slot].Begin.store(0, std::memory_order_release);
    gSpans[Slot].End.store(0, std::memory_order_relaxed);
}
