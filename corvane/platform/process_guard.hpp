#pragma once

namespace corvane {

// Keeps the process's memory (the vault key, the open vault, passwords being filled) out of
// core dumps and away from other processes of the same user: no core file is written and the
// process is not dumpable (no ptrace attach, /proc/<pid>/mem closed to the user). Called first
// thing in main. Returns false when the system refused a step; the program goes on either way.
bool protect_process_memory();

}  // namespace corvane
