/*
 * Opens a pseudo-terminal pair, sets the program's side to raw mode and wraps it as a read stream
 * and an unbuffered write stream. Type writes input on the master side; Written writes an end mark
 * through the write stream and reads the master side until the mark comes back. AsStderr points
 * descriptor 2 at the write stream for a scope.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// Ends what a test wrote; a terminal program never writes it.
const char kEnd[] = "\x01pseudo-terminal end\x01";

// Partial writes are resumed; a failed or zero-byte write stops with the rest unwritten.
void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  const char* name = ::ptsname(master_);
  const int fd = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
  if (fd < 0) return;
  termios mode{};
  if (::tcgetattr(fd, &mode) == 0) {
    ::cfmakeraw(&mode);
    ::tcsetattr(fd, TCSANOW, &mode);
  }
  // Each stream gets its own descriptor, so both fcloses in the destructor close distinct ones.
  const int second = ::dup(fd);
  in_ = ::fdopen(fd, "r");
  out_ = second >= 0 ? ::fdopen(second, "w") : nullptr;
  if (out_) std::setvbuf(out_, nullptr, _IONBF, 0);
}

PseudoTerminal::~PseudoTerminal() {
  if (in_) std::fclose(in_);
  if (out_) std::fclose(out_);
  if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::Type(const std::string& text) { WriteAll(master_, text); }

std::string PseudoTerminal::Written() {
  // The terminal hands writes on to its reader on its own time: a mark
  // written last tells when everything before it has come.
  std::fflush(out_);
  WriteAll(::fileno(out_), kEnd);
  std::string text;
  const std::string end = kEnd;
  // The mark may arrive split across reads, so the tail is checked again after each append.
  while (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) {
    pollfd p{master_, POLLIN, 0};
    // After ten seconds with nothing to read, it returns what came, marked as incomplete.
    if (::poll(&p, 1, 10000) <= 0) return text + "<no end mark>";
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return text + "<no end mark>";
    text.append(buffer, static_cast<size_t>(n));
  }
  return text.substr(0, text.size() - end.size());
}

// Flushing first sends earlier buffered error output to the old target; saved_ lets the destructor
// put it back.
PseudoTerminal::AsStderr::AsStderr(const PseudoTerminal& tty) : saved_(::dup(2)) {
  std::fflush(stderr);
  ::dup2(::fileno(tty.out()), 2);
}

PseudoTerminal::AsStderr::~AsStderr() {
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
}

}  // namespace testsupport
