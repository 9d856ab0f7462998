// The process: environment, memory, the command interpreter and ending.
#pragma once
#include <cstddef>

// Keeps Ctrl+C and Ctrl+Break from ending the program, and a write past
// the file-size limit from killing it (the write fails with EFBIG).
void IgnoreInterrupt();
// True when standard error is a terminal.
bool StandardErrorIsTerminal();
// Copies the variable's value into buffer; false when it is not set.
bool GetEnvironment(const char* name, char* buffer, int size);
// Adds NAME=value to the environment. 0 or -1.
int PutEnvironment(const char* assignment);
// The command interpreter the shell runs: COMSPEC when it is set (and not
// empty), otherwise SHELL, otherwise /bin/sh when it exists. 0, or -1
// (buffer empty) when there is none.
[[nodiscard]] int FindCommandInterpreter(char* buffer, int size);
// Makes FindCommandInterpreter fall back on this path instead of /bin/sh;
// nullptr gives /bin/sh back.
void ProcessSetFallbackShell(const char* path);
// Runs a program with its own name as the only argument and waits for it,
// with the terminal handed over. -1 when it cannot be started.
int RunProgram(const char* path);
// Runs the command interpreter as RunProgram does, its prompt showing
// {TALVOR} and the current directory: PS1 is set in the escapes of the
// shell it is (bash, zsh, or a POSIX shell such as dash), and bash and zsh,
// whose start-up files set PS1 again, read the user's own files and then
// the prompt from files made for the run.
int RunCommandInterpreter(const char* path);
// Runs the user's editor ($VISUAL, else $EDITOR, else sensible-editor,
// else vi) on a private temporary file holding the text (mode 0600,
// removed after), with the terminal handed over.  When the editor ends with
// status 0, *edited holds the file's bytes (AllocateMemory, one zero byte
// after them; the caller releases it).  0 then; 1 when the editor ended
// otherwise; -1 when it could not start or the file not be made or read.
int EditTextWithEditor(const char* text, size_t length, char** edited, size_t* editedLength);
// The directory that holds the running program's file, cut to size - 1
// characters. 0, or -1 when it cannot be found or does not fit.
[[nodiscard]] int GetProgramDirectory(char* buffer, int size);
// Makes GetProgramDirectory answer this directory; nullptr gives the real one.
void ProcessSetProgramDirectory(const char* directory);
// Zero-filled memory, nullptr on failure; a test can make the nth fail.
void* AllocateMemory(size_t bytes);
void ReleaseMemory(void* block);
#ifdef TALVOR_FAULT_HOOKS
// Test hook, in the test builds only: the nth allocation from now on
// fails; 0 clears.
void AllocationFailNth(int nth);
#endif
// Calls a function before the program ends by any road (at most 8).
void AtProgramEnd(void (*hook)());
// Ends the program: runs the hooks, restores the terminal, exits.
[[noreturn]] void EndProgram(int status);
