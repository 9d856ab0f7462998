// The index file list of the second menu.
#pragma once

// I of the second menu: the index files of the current directory, nine a
// page with their dates and key expressions, and their printout.
void IndexFileList();
// Dispatch row I: the list, then the first menu.
void IndexListCommand();
