// The question before a write through a symbolic link that leads out of
// its directory; owns the answers given during one command.
#include "console/linkwrite.h"

#include <cstdio>
#include <cstring>

#include "console/windows.h"
#include "platform/files.h"

LinkAnswer LinkAnswers[LinkAnswerCapacity];

namespace {

constexpr int RealPathSize = 4096;  // bytes of a real path as the system gives it
constexpr int MessageWidth = 76;    // columns of the message box's line
constexpr char LinkBoxTitle[] = " SYMBOLIC LINK ";

// The last part of a path, the name the user sees in the list.
const char* LastPart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p != 0; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  return part;
}

// The answer already given for the real file, or nullptr.
const LinkAnswer* FindAnswer(const char* real) {
  for (const LinkAnswer& answer : LinkAnswers)
    if (answer.real[0] != 0 && std::strcmp(answer.real, real) == 0) return &answer;
  return nullptr;
}

// Keeps an answer while there is room; a path too long is asked again.
void RememberAnswer(const char* real, bool agreed) {
  if (std::strlen(real) >= size_t(LinkAnswerPathSize)) return;
  for (LinkAnswer& answer : LinkAnswers) {
    if (answer.real[0] != 0) continue;
    std::memcpy(answer.real, real, std::strlen(real) + 1);
    answer.agreed = agreed;
    return;
  }
}

// The end of a path in at most width characters.
void CutFromFront(const char* path, int width, char* shown, int size) {
  int length = int(std::strlen(path));
  if (length <= width) std::snprintf(shown, size_t(size), "%s", path);
  else std::snprintf(shown, size_t(size), "...%s", path + length - (width - 3));
}

}  // namespace

bool ShownLinkTarget(const char* name, int width, char* shown, int size) {
  char real[RealPathSize];
  shown[0] = 0;
  if (FileLinkLeadsOut(name, real, sizeof real) != 1) return false;
  CutFromFront(real, width, shown, size);
  return true;
}

bool AgreeToWriteThroughLink(const char* name) {
  char real[RealPathSize];
  if (FileLinkLeadsOut(name, real, sizeof real) != 1) return true;
  if (const LinkAnswer* answer = FindAnswer(real)) return answer->agreed;
  char part[48], shown[MessageWidth + 1], message[MessageWidth * 2];
  std::snprintf(part, sizeof part, "%.40s", LastPart(name));
  int room = MessageWidth - int(std::strlen(part)) - int(sizeof " Leads To . Write There? (Y/N)" - 1);
  CutFromFront(real, room < 8 ? 8 : room, shown, sizeof shown);
  std::snprintf(message, sizeof message, "%s Leads To %s. Write There? (Y/N)", part, shown);
  bool agreed = (MessageBox(LinkBoxTitle, message) & 0xDF) == 'Y';
  RememberAnswer(real, agreed);
  return agreed;
}

void ForgetLinkAnswers() { std::memset(LinkAnswers, 0, sizeof LinkAnswers); }
