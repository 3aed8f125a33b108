#pragma once
// The C library keeps memory that large pictures and scenes gave back for its own later use, so
// a process that showed a lesson stays at its peak long after. These give it back to the system
// at the moments when much has just been freed.
namespace engine {

// Hands freed heap memory back to the system; nothing where the C library cannot.
void ReturnFreedMemory();

}  // namespace engine
