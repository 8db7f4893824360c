// A pseudo-terminal for tests of what a program writes for a person at a
// terminal: streams that are a terminal, whose output the test reads back
// byte for byte (raw mode: no line-end translation, no echo), and input the
// test types.
//
//   testsupport::PseudoTerminal tty;
//   ASSERT_TRUE(tty.ok());
//   {
//     testsupport::PseudoTerminal::AsStderr on(tty);   // file descriptor 2 is the terminal
//     std::fputs("x\r", stderr);
//   }
//   EXPECT_EQ(tty.Written(), "x\r");
#pragma once
#include <cstdio>
#include <string>

namespace testsupport {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return in_ != nullptr && out_ != nullptr; }
  // The terminal's side that a program reads from and writes to.
  std::FILE* in() const { return in_; }
  std::FILE* out() const { return out_; }
  // Input for the program, as if typed.
  void Type(const std::string& text);
  // Everything written to the terminal since the last call.
  std::string Written();

  // The standard error stream on the terminal for the life of a scope.
  class AsStderr {
   public:
    explicit AsStderr(const PseudoTerminal& tty);
    ~AsStderr();
    AsStderr(const AsStderr&) = delete;
    AsStderr& operator=(const AsStderr&) = delete;

   private:
    int saved_;
  };

 private:
  int master_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

}  // namespace testsupport
