#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <vector>

// Large logs are read in pieces on several threads and joined in file order.

// The bounds of pieces of about PieceBytes each: every bound but the last lies just past a whole
// line end (CR LF is never split), so each piece reads as the whole file would read there.
// Returns begin, the bounds between pieces, and end.
std::vector<const char*> CutAtLineEnds(const char* begin, const char* end, qsizetype PieceBytes);

// Runs Parse(i) for every piece on up to Threads threads and Deliver(i) on the calling thread in
// order of i; at most Ahead pieces are parsed beyond the one delivered, which bounds the memory
// when the pieces are taken as they come. Deliver returns false to stop: no further piece is
// delivered. An exception from either stops the work and is rethrown here, after every thread
// has ended.
void RunPiecesInOrder(size_t Count, unsigned Threads, size_t Ahead,
                      const std::function<void(size_t)>& Parse,
                      const std::function<bool(size_t)>& Deliver);

// The threads worth using on this machine.
unsigned ReaderThreads();
