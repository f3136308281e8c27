#pragma once

namespace platform {

// Keeps memory that large documents free for their next use. By default the C library hands blocks of a
// few megabytes (page pictures, pixel buffers, parse buffers) straight back to the system when they are
// freed, so every page of an export or every pass over a document maps its memory afresh, and each new
// page costs a page fault. With this, blocks under 32 MiB come from the heap, and up to 2 MiB of free
// memory stays mapped at the end of each of the heap's arenas (one a thread that allocated, up to a
// limit): more would stay with every thread that ever read or drew a document and add to the program's
// size long after (the PDF export keeps its page pictures' memory itself). Call once at the start of a
// program, before its threads start.
void tuneHeapForLargeDocuments();

} // namespace platform
