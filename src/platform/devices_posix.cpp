// The printer and serial ports on Linux, and the report streams: a small
// table of open streams, each the writer of its report.  A stream keeps
// its CR LF text in two block buffers and hands each whole block to a disk
// file (through files.h and the helper that writes behind, so tests can
// make writes fail), to a device or file named by the environment, or to
// a report command's pipe.
#include "platform/devices.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/writebehind.h"

namespace {

constexpr int StreamSlotCount = 4;
constexpr int PathBytes = 4096;
static_assert(ReportBlockBytes <= WriteBehindBlockBytes, "the helper takes a block in one hand-over");

enum StreamKind : int { StreamFree, StreamDiskFile, StreamDevice, StreamPipe, StreamCollector };

struct ReportStreamSlot {
  int kind;          // StreamKind
  int descriptor;    // files.h handle (disk) or file descriptor (device, pipe)
  pid_t child;       // the report command of a pipe, else 0
  void (*take)(const char* text, size_t count);  // what a collector hands its text to
  void (*previousPipeAction)(int);  // SIGPIPE's handler before the pipe was opened
  bool failed;       // a write has failed; later writes are dropped
  bool lent;         // the helper may still be writing the block in the other buffer
  uint64_t offset;   // bytes delivered so far (disk files write by position)
  char* text;        // the buffer the text goes into now: one of buffers
  size_t used;       // bytes of text, below ReportBlockBytes between calls
  char buffers[2][ReportBlockBytes + ReportRoomBytes];  // the pending text and the block out
};

struct DeviceEntry {
  const char* name;         // as the program names it
  const char* variable;     // environment variable naming the destination
  const char* fallback;     // destination without the variable
};

// The five devices, in the order of their port numbers.
constexpr DeviceEntry Devices[] = {
    {"LPT1", "TALVOR_LPT1", "/dev/lp0"},    // printer port 0
    {"LPT2", "TALVOR_LPT2", "/dev/lp1"},    // printer port 1
    {"LPT3", "TALVOR_LPT3", "/dev/lp2"},    // printer port 2
    {"COM1", "TALVOR_COM1", "/dev/ttyS0"},  // serial port 1
    {"COM2", "TALVOR_COM2", "/dev/ttyS1"},  // serial port 2
};
constexpr int DeviceCount = sizeof(Devices) / sizeof(Devices[0]);

ReportStreamSlot Streams[StreamSlotCount];

// The device entry of a name, compared without regard to case, or -1.
int FindDevice(const char* name) {
  for (int i = 0; i < DeviceCount; ++i)
    if (strcasecmp(name, Devices[i].name) == 0) return i;
  return -1;
}

// The destination of a device: the variable's value, or the fallback.
const char* DeviceDestination(int device) {
  const char* value = std::getenv(Devices[device].variable);
  return (value != nullptr && value[0] != '\0') ? value : Devices[device].fallback;
}

// A destination the user named may be a file that does not exist yet; a
// fallback device is never created (a missing /dev/lp0 is no printer).
bool MayCreate(int device) { return DeviceDestination(device) != Devices[device].fallback; }

// The first word of a report command, into buffer.
void CommandWord(const char* command, char* buffer, size_t size) {
  while (*command == ' ' || *command == '\t') ++command;
  size_t n = 0;
  while (command[n] != '\0' && command[n] != ' ' && command[n] != '\t' && n + 1 < size) ++n;
  std::memcpy(buffer, command, n);
  buffer[n] = '\0';
}

// True when the command's program exists: a path, or a name on the PATH.
bool CommandFound(const char* command) {
  char word[PathBytes];
  CommandWord(command, word, sizeof word);
  if (word[0] == '\0') return false;
  if (std::strchr(word, '/') != nullptr) return access(word, X_OK) == 0;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  char candidate[PathBytes];
  while (*path != '\0') {
    size_t n = std::strcspn(path, ":");
    int written = std::snprintf(candidate, sizeof candidate, "%.*s/%s", int(n), path, word);
    struct stat info;
    if (written > 0 && size_t(written) < sizeof candidate && stat(candidate, &info) == 0 &&
        S_ISREG(info.st_mode) && access(candidate, X_OK) == 0)
      return true;
    path += n;
    if (*path == ':') ++path;
  }
  return false;
}

// True when a path can be opened for writing now (a missing file that may
// be created: its directory takes new files). Nothing is created.
bool PathWritable(const char* path, bool mayCreate) {
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  struct stat entry;
  if (errno != ENOENT || !mayCreate || lstat(path, &entry) == 0) return false;  // a link to nothing
  char directory[PathBytes];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return access(".", W_OK | X_OK) == 0;
  size_t n = slash == path ? 1 : size_t(slash - path);
  if (n >= sizeof directory) return false;
  std::memcpy(directory, path, n);
  directory[n] = '\0';
  return access(directory, W_OK | X_OK) == 0;
}

// A free slot, or nullptr.
ReportStreamSlot* FreeSlot() {
  for (ReportStreamSlot& slot : Streams)
    if (slot.kind == StreamFree) return &slot;
  return nullptr;
}

// The slot of a handle (its index), or nullptr.
ReportStreamSlot* SlotOf(int handle) {
  if (handle < 0 || handle >= StreamSlotCount) return nullptr;
  ReportStreamSlot* slot = &Streams[handle];
  return slot->kind == StreamFree ? nullptr : slot;
}

// Takes a slot for an opened destination and returns its handle.
int ClaimSlot(ReportStreamSlot* slot, int kind, int descriptor, pid_t child) {
  slot->kind = kind;
  slot->descriptor = descriptor;
  slot->child = child;
  slot->failed = false;
  slot->lent = false;
  slot->offset = 0;
  slot->text = slot->buffers[0];
  slot->used = 0;
  return int(slot - Streams);
}

// Opens a device path for writing: created or emptied when it is a file.
// Opened without waiting (a serial line without carrier), then blocking.
// Nothing is created through a symbolic link: one is followed only to
// something that exists.
int OpenDevicePath(const char* path, bool mayCreate) {
  int access = O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path, access | (mayCreate ? O_CREAT | O_NOFOLLOW : 0), 0666);
  struct stat target;
  if (fd < 0 && mayCreate && errno == ELOOP && stat(path, &target) == 0) fd = open(path, access);
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// In the child of a report command: the pipe becomes standard input, the
// command's own output is dropped so it cannot disturb the screen.
[[noreturn]] void RunReportCommand(const char* command, int readEnd) {
  signal(SIGPIPE, SIG_DFL);
  dup2(readEnd, 0);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
  }
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(127);
}

// Starts a report command with a pipe to its standard input; -1 on failure.
// While the pipe is open SIGPIPE is ignored: a command that stops reading
// makes the writes fail instead of ending the program.
int StartPipe(const char* command, pid_t* child, void (**previous)(int)) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  *previous = signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid < 0) {
    signal(SIGPIPE, *previous);
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  if (pid == 0) RunReportCommand(command, ends[0]);
  close(ends[0]);
  *child = pid;
  return ends[1];
}

// Writes all bytes to a descriptor; false on any failure.
bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    int64_t passed = ShapeSystemWrite(count);
    ssize_t n = passed < 0 ? -1 : write(fd, bytes, size_t(passed));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= size_t(n);
  }
  return true;
}

// Waits for the write made behind the caller and marks its stream when it
// failed.
void SettleWriteBehind() {
  int owner = FinishWriteBehind();
  if (owner >= 0 && owner < StreamSlotCount) Streams[owner].failed = true;
}

// Waits until the block out is written: its buffer is the stream's again.
void ReturnLent(ReportStreamSlot* slot) {
  if (!slot->lent) return;
  SettleWriteBehind();
  slot->lent = false;
}

// Writes bytes after those delivered so far, here and now; a failure marks
// the stream.  The fault hook counts the delivery as the one write it is.
void DeliverNow(ReportStreamSlot* slot, const char* bytes, size_t count) {
  if (count == 0 || slot->failed) return;
  bool ok;
  if (slot->kind == StreamDiskFile) {
    int64_t n = FileWriteAt(slot->descriptor, slot->offset, bytes, count);
    ok = n >= 0 && uint64_t(n) == count;
  } else if (slot->kind == StreamCollector) {
    slot->take(bytes, count);
    ok = true;
  } else {
    ok = !FailThisCall(FileOpWrite) && WriteAll(slot->descriptor, bytes, count);
  }
  if (ok) slot->offset += count;
  else slot->failed = true;
}

// Hands a whole block over: a disk file's is lent to the helper that
// writes behind, from where it lies, and counted by the fault hook as the
// one write it is; a device's or pipe's is written now.
void DeliverBlock(ReportStreamSlot* slot, const char* bytes, size_t count) {
  if (slot->kind != StreamDiskFile || slot->failed) {
    DeliverNow(slot, bytes, count);
    return;
  }
  if (FailThisCall(FileOpWrite)) slot->failed = true;
  SettleWriteBehind();  // the helper takes one block at a time, whichever stream's
  if (slot->failed) return;
  LendWriteBehind(int(slot - Streams), slot->descriptor, slot->offset, bytes, count);
  slot->offset += count;
  slot->lent = true;
}

// Sends the block once a whole one waits; what passed it starts the next
// block in the other buffer, which the helper has given back by then.
void SendWholeBlock(ReportStreamSlot* slot) {
  if (slot->used < ReportBlockBytes) return;
  ReturnLent(slot);
  DeliverBlock(slot, slot->text, ReportBlockBytes);
  char* next = slot->text == slot->buffers[0] ? slot->buffers[1] : slot->buffers[0];
  slot->used -= ReportBlockBytes;
  std::memcpy(next, slot->text + ReportBlockBytes, slot->used);
  slot->text = next;
}

// Hands everything waiting to the destination and waits for it.
void DeliverAll(ReportStreamSlot* slot) {
  ReturnLent(slot);
  DeliverNow(slot, slot->text, slot->used);
  slot->used = 0;
}

// Waits for a report command to end; false when it failed.
bool ReapChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

unsigned PrinterStatus(int port) {
  if (port < 0 || port >= PrinterPortCount) return PrinterErrorStatus;
  const char* destination = DeviceDestination(port);
  bool ready = destination[0] == '|' ? CommandFound(destination + 1)
                                      : PathWritable(destination, MayCreate(port));
  return ready ? PrinterReadyStatus : PrinterErrorStatus;
}

bool IsDeviceName(const char* name) { return FindDevice(name) >= 0; }

bool IsUnusableDiskName(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
    if (*p == '?' || *p == '*' || *p < 0x20 || *p == 0x7F) return true;
  return false;
}

int ReportOpen(const char* name) {
  ReportStreamSlot* slot = FreeSlot();
  if (slot == nullptr || name == nullptr || name[0] == '\0') return -1;
  int device = FindDevice(name);
  if (device < 0) {
    if (IsUnusableDiskName(name)) return -1;
    int handle = FileCreateEmpty(name);
    return handle < 0 ? -1 : ClaimSlot(slot, StreamDiskFile, handle, 0);
  }
  const char* destination = DeviceDestination(device);
  if (FailThisCall(FileOpCreate)) return -1;
  if (destination[0] == '|') {
    pid_t child = 0;
    void (*previous)(int) = SIG_DFL;
    int fd = StartPipe(destination + 1, &child, &previous);
    if (fd < 0) return -1;
    slot->previousPipeAction = previous;
    return ClaimSlot(slot, StreamPipe, fd, child);
  }
  int fd = OpenDevicePath(destination, MayCreate(device));
  return fd < 0 ? -1 : ClaimSlot(slot, StreamDevice, fd, 0);
}

int ReportOpenStandardOutput() {
  ReportStreamSlot* slot = FreeSlot();
  if (slot == nullptr || FailThisCall(FileOpCreate)) return -1;
  int fd = fcntl(1, F_DUPFD_CLOEXEC, 5);
  return fd < 0 ? -1 : ClaimSlot(slot, StreamDevice, fd, 0);
}

char* ReportPending(int handle, char** blockEnd) {
  ReportStreamSlot* slot = SlotOf(handle);
  *blockEnd = slot != nullptr ? slot->text + ReportBlockBytes : nullptr;
  return slot != nullptr ? slot->text + slot->used : nullptr;
}

char* ReportPutEnd(int handle, char* end, char** blockEnd) {
  ReportStreamSlot* slot = SlotOf(handle);
  if (slot != nullptr) {
    slot->used = size_t(end - slot->text);
    SendWholeBlock(slot);
  }
  return ReportPending(handle, blockEnd);
}

char* PutCrLfText(char* out, const char* text, size_t count) {
  const char* end = text + count;
  while (text < end) {
    const void* feed = std::memchr(text, '\n', size_t(end - text));
    size_t n = feed != nullptr ? size_t(static_cast<const char*>(feed) - text) : size_t(end - text);
    std::memcpy(out, text, n);
    out += n;
    text += n;
    if (feed == nullptr) break;
    *out++ = '\r';
    *out++ = '\n';
    ++text;
  }
  return out;
}

int ReportOpenCollector(void (*take)(const char* text, size_t count)) {
  ReportStreamSlot* slot = FreeSlot();
  if (slot == nullptr || take == nullptr) return -1;
  slot->take = take;
  return ClaimSlot(slot, StreamCollector, -1, 0);
}

namespace {

// Puts count bytes at the end of the pending text in pieces that fit the
// room past a block, each made by put (a copy, or one with CR LF).
int PutPieces(int handle, const char* text, size_t count, char* (*put)(char*, const char*, size_t)) {
  ReportStreamSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -1;
  while (count > 0) {
    const size_t n = count < ReportRoomBytes / 2 ? count : ReportRoomBytes / 2;
    slot->used = size_t(put(slot->text + slot->used, text, n) - slot->text);
    SendWholeBlock(slot);
    text += n;
    count -= n;
  }
  return slot->failed ? -1 : 0;
}

// Copies count bytes to out as they are; the end.
char* PutAsTheyAre(char* out, const char* bytes, size_t count) {
  std::memcpy(out, bytes, count);
  return out + count;
}

}  // namespace

int ReportPutBytes(int handle, const char* bytes, size_t count) {
  return PutPieces(handle, bytes, count, PutAsTheyAre);
}

int ReportPutText(int handle, const char* text, size_t count) {
  return PutPieces(handle, text, count, PutCrLfText);
}

int ReportFlush(int handle) {
  ReportStreamSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -1;
  DeliverAll(slot);
  return slot->failed ? -1 : 0;
}

int ReportClose(int handle) {
  ReportStreamSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -1;
  DeliverAll(slot);
  bool ok = !slot->failed;
  if (slot->kind == StreamDiskFile) {
    ok = FileClose(slot->descriptor) == 0 && ok;
  } else if (slot->kind != StreamCollector) {
    bool injected = FailThisCall(FileOpClose);  // the descriptor is closed all the same
    ok = close(slot->descriptor) == 0 && !injected && ok;
  }
  if (slot->kind == StreamPipe) {
    ok = ReapChild(slot->child) && ok;
    // Programs started later (the command shell) get SIGPIPE's own handler.
    signal(SIGPIPE, slot->previousPipeAction == SIG_ERR ? SIG_DFL : slot->previousPipeAction);
  }
  slot->kind = StreamFree;
  return ok ? 0 : -1;
}
