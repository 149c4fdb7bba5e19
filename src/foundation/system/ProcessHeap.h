#pragma once

// How the desktop program's heap deals with large blocks.
namespace ProcessHeap
{
// Printing takes and frees blocks of megabytes over and over (every PDF page
// is compressed through buffers of several megabytes). Left to glibc, such a
// block is mapped afresh, or the heap's top given back to the system, and
// then faulted in again for the next page: a third of a long PDF report's
// time. Blocks up to 32 MB come from the heap instead, and up to 64 MB of
// free top stays for the next one. Call once, first thing in main. The
// application server keeps its own setting: it gives memory back after a
// burst of clients.
void KeepLargeBlocks();
}
