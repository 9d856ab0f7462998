// Text streams on POSIX: a small table of buffered streams whose handles
// are their descriptors.  Written line ends become CR LF; CR LF and LF are
// both read as one "\n".  Every open, buffer transfer and close counts as
// a call of the matching file operation, so the test hook reaches them.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/names.h"
#include "platform/system.h"
#include "platform/textfile.h"

namespace {

constexpr int TextStreamCount = 4;      // streams open at one time
constexpr int TextBufferSize = 4096;    // bytes buffered per stream

// One open text stream.
struct TextStream {
  int handle;                            // its descriptor, 0 when the slot is free
  bool writing;                          // opened "wt" (else "rt")
  bool failed;                           // a transfer failed: the stream is spoilt
  bool atEnd;                            // a read met the end of the file
  int used;                              // bytes in the buffer
  int next;                              // reading: the next byte to hand out
  unsigned char buffer[TextBufferSize];  // bytes waiting to be written or read
};

// textfile_posix.cpp: the open text streams.
constinit TextStream Streams[TextStreamCount] = {};

// The stream of a handle, or nullptr.
TextStream* FindStream(int handle) {
  if (handle <= 0) return nullptr;
  for (TextStream& stream : Streams)
    if (stream.handle == handle) return &stream;
  return nullptr;
}

// Puts a new descriptor into a free slot; -1 (descriptor closed) when none.
int AdoptHandle(int handle, bool writing) {
  if (handle < 0) return -1;
  TextStream* stream = nullptr;
  for (TextStream& slot : Streams)
    if (slot.handle == 0) { stream = &slot; break; }
  if (stream == nullptr) {
    close(handle);
    return -1;
  }
  std::memset(stream, 0, sizeof *stream);
  stream->handle = handle;
  stream->writing = writing;
  return handle;
}

// Writes the buffer out; false (stream spoilt) when not all of it was stored.
bool FlushStream(TextStream* stream) {
  if (stream->failed) return false;
  if (stream->used > 0 && FailThisCall(FileOpWrite)) stream->failed = true;
  for (int done = 0; !stream->failed && done < stream->used;) {
    int64_t passed = ShapeSystemWrite(static_cast<size_t>(stream->used - done));
    ssize_t n = passed < 0 ? -1 : write(stream->handle, stream->buffer + done, static_cast<size_t>(passed));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) stream->failed = true;
    else done += static_cast<int>(n);
  }
  stream->used = 0;
  return !stream->failed;
}

// Adds one byte to a write buffer, flushing a full one.
bool PutByte(TextStream* stream, unsigned char byte) {
  if (stream->used == TextBufferSize && !FlushStream(stream)) return false;
  stream->buffer[stream->used++] = byte;
  return true;
}

// Refills an empty read buffer; false at the end of the file or on an
// error (either ends the reading).
bool FillStream(TextStream* stream) {
  if (stream->next < stream->used) return true;
  if (stream->atEnd) return false;
  stream->next = stream->used = 0;
  ssize_t n = -1;
  if (!FailThisCall(FileOpRead)) {
    do n = read(stream->handle, stream->buffer, TextBufferSize);
    while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    stream->failed = n < 0;
    stream->atEnd = true;
    return false;
  }
  stream->used = static_cast<int>(n);
  return true;
}

// The next byte without taking it, or -1 at the end.
int PeekByte(TextStream* stream) {
  return FillStream(stream) ? stream->buffer[stream->next] : -1;
}

// The next byte, or -1 at the end.
int TakeByte(TextStream* stream) {
  return FillStream(stream) ? stream->buffer[stream->next++] : -1;
}

}  // namespace

// Creates or empties a text file for writing, named as a new file is.
int TextOpenWrite(const char* path) {
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpCreate)) return -1;
  if (ResolveName(path, NameNew, systemPath, sizeof systemPath) < 0) return -1;
  return AdoptHandle(OpenOrCreateSystemFile(systemPath, O_WRONLY | O_CREAT | O_TRUNC, true), true);
}

// Opens an existing text file for reading.
int TextOpenRead(const char* path) {
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpOpen)) return -1;
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) return -1;
  return AdoptHandle(OpenSystemFile(systemPath, O_RDONLY, false), false);
}

// Writes text with every "\n" as CR LF.
int TextWrite(int handle, const char* text) {
  TextStream* stream = FindStream(handle);
  if (stream == nullptr || !stream->writing || stream->failed) return -1;
  for (; *text; ++text) {
    if (*text == '\n' && !PutByte(stream, '\r')) return -1;
    if (!PutByte(stream, static_cast<unsigned char>(*text))) return -1;
  }
  return 0;
}

// Reads one line as fgets does in text mode (see textfile.h).
int TextReadLine(int handle, char* buffer, int size) {
  TextStream* stream = FindStream(handle);
  if (stream == nullptr || stream->writing || size < 1) return -1;
  int n = 0;
  while (n < size - 1) {
    int c = TakeByte(stream);
    if (c < 0) break;
    if (c == '\r' && PeekByte(stream) == '\n') c = TakeByte(stream);
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n == 0 && stream->atEnd ? -1 : n;
}

// True once a read has met the end of the file (or failed).
bool TextAtEnd(int handle) {
  TextStream* stream = FindStream(handle);
  return stream == nullptr || stream->atEnd;
}

// Flushes and closes; -1 when anything written was not stored.
int TextClose(int handle) {
  TextStream* stream = FindStream(handle);
  if (stream == nullptr) return -1;
  bool stored = !stream->writing || FlushStream(stream);
  bool closed = !FailThisCall(FileOpClose);
  if (close(stream->handle) != 0 && errno != EINTR) closed = false;
  bool ok = stored && closed && !(stream->writing && stream->failed);
  stream->handle = 0;
  return ok ? 0 : -1;
}
