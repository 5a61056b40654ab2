#pragma once

#include <cstddef>

// A file mapped into memory faults (SIGBUS) where another program cut it shorter while it is
// read. A watched span survives that: the pages the file lost read as zeros from then on, and
// the span is marked, so its reader refuses what it read instead of the process ending.
// Faults outside every watched span go on to whatever handled them before.
class TMappedSpanWatch {
public:
    TMappedSpanWatch() = default;
    ~TMappedSpanWatch();
    TMappedSpanWatch(const TMappedSpanWatch&) = delete;
    TMappedSpanWatch& operator=(const TMappedSpanWatch&) = delete;

    // Watches [Begin, Begin + Size) until the watch ends; false when too many spans are watched
    // at once (the caller then reads the file rather than maps it).
    bool Watch(const void* Begin, size_t Size);
    // A page of the span was gone when it was read.
    bool Faulted() const;

private:
    int Slot = -1;
};
