#pragma once

namespace foundation::memory {

// Gives the memory that large releases left free back to the system once the program has
// been quiet for a moment. The allocator otherwise keeps what a reload frees (tens of
// megabytes of records in small pieces, most of it inside its heaps rather than at their
// tops) for the process's life. Any thread; requests in a row make one.
void returnFreedSoon();

}  // namespace foundation::memory
