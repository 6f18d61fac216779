// The runtime's own note of a file that it opened for a module (GetFilesRead answers them to the host).
#pragma once

#include <sys/stat.h>

// Notes the file by the status of what was opened; std::bad_alloc when the note cannot be kept, so that a file
// the host cannot know of is not read.
void NoteFileRead(const struct stat& st);
