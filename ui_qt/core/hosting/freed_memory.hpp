#pragma once

namespace desktop {

// Hands the memory freed so far back to the system. Decrypting and parsing a large vault and
// filling the views from it leave megabytes of freed temporaries that the allocator would
// otherwise keep for the life of the process.
void release_freed_memory();

}  // namespace desktop
