#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/pseudo_terminal.h"

namespace {

// Answers the dialog from `input`; returns what each call gave (or "<cancel>").
std::vector<std::string> Ask(const std::string& input, int calls, std::string* prompts = nullptr) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  plat::SetDialogStreams(in, out);
  std::vector<std::string> answers;
  plat::OpenFileRequest request{"3D ?", "/models", "3D file |*.stl;*.obj|All Files (*.*)|*.*||"};
  for (int i = 0; i < calls; ++i) {
    std::string path;
    answers.push_back(plat::AskOpenFileName(request, path) ? path : "<cancel>");
  }
  plat::SetDialogStreams(nullptr, nullptr);
  if (prompts) {
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) *prompts += static_cast<char>(c);
  }
  std::fclose(in);
  std::fclose(out);
  return answers;
}

// The answer is the line as typed: what it names (a relative name, a quoted
// one) is the caller's to decide.
TEST(FileDialog, OneAnswerPerLineUntilAnEmptyLineOrTheEnd) {
  EXPECT_EQ(Ask("/a/b.stl\nrel/c.obj\r\n\n/after.obj\n' /q.obj' \n", 5),
            (std::vector<std::string>{"/a/b.stl", "rel/c.obj", "<cancel>", "/after.obj", "' /q.obj' "}));
  EXPECT_EQ(Ask("", 1), std::vector<std::string>{"<cancel>"});
  // A last line without its line end still counts.
  EXPECT_EQ(Ask("/x.stl", 2), (std::vector<std::string>{"/x.stl", "<cancel>"}));
}

TEST(FileDialog, PromptShowsTitlePatternsAndFolder) {
  std::string prompts;
  Ask("\n", 1, &prompts);
  EXPECT_EQ(prompts.rfind("3D ? [*.stl;*.obj] (/models)\n> ", 0), 0u) << prompts;
}

// Answers from a file echo nothing: the dialog ends each prompt's line
// itself, so that what follows starts a line of its own.
TEST(FileDialog, EveryPromptLineEndsWhenTheAnswersComeFromAFile) {
  std::string prompts;
  EXPECT_EQ(Ask("/a.obj\n/b.obj", 3, &prompts), (std::vector<std::string>{"/a.obj", "/b.obj", "<cancel>"}));
  const std::string prompt = "3D ? [*.stl;*.obj] (/models)\n> ";
  EXPECT_EQ(prompts, prompt + "\n" + prompt + "\n" + prompt + "\n");
}

// On a terminal the typed line's echo ends the prompt's line: nothing is
// added, but for the end of the input, which echoes nothing.
TEST(FileDialog, ATerminalsEchoEndsThePromptLine) {
  testsupport::PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  plat::SetDialogStreams(tty.in(), tty.out());
  plat::OpenFileRequest request{"3D ?", "", ""};
  std::string answer;
  tty.Type("/a.obj\r\n");
  EXPECT_TRUE(plat::AskOpenFileName(request, answer));
  EXPECT_EQ(answer, "/a.obj");
  EXPECT_EQ(tty.Written(), "3D ?\n> ");
  tty.Type("\n");
  EXPECT_FALSE(plat::AskOpenFileName(request, answer));
  EXPECT_EQ(tty.Written(), "3D ?\n> ");
  // Answers from a file with the prompt on a terminal: no echo there.
  std::FILE* in = std::tmpfile();
  std::fputs("/b.obj\n", in);
  std::rewind(in);
  plat::SetDialogStreams(in, tty.out());
  EXPECT_TRUE(plat::AskOpenFileName(request, answer));
  EXPECT_EQ(tty.Written(), "3D ?\n> \n");
  EXPECT_FALSE(plat::AskOpenFileName(request, answer));  // the end of the input
  EXPECT_EQ(tty.Written(), "3D ?\n> \n");
  plat::SetDialogStreams(nullptr, nullptr);
  std::fclose(in);
}

}  // namespace
