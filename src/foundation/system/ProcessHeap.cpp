/*
 * Sets two glibc allocator thresholds, in bytes, for the whole process.
 */
#include "foundation/system/ProcessHeap.h"

#include <malloc.h>

void ProcessHeap::KeepLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
