// The command shell and the path selection: the loop's two commands that
// leave the program for a while or move it to another directory.
#pragma once

// ! in either menu: runs the command interpreter on the terminal's own
// screen, then comes back to the same screen, drive and directory with the
// file list read again.
void DosShell();
// D of the first menu: changes the drive and directory to a typed path and
// reads the file list there.
void SelectPath();
