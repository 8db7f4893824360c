#include "platform/file_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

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

TEST(FileDialog, OnePathPerLineUntilAnEmptyLineOrTheEnd) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = std::string(cwd) == "/" ? "" : cwd;
  EXPECT_EQ(Ask("/a/b.stl\nrel/c.obj\r\n\n/after.obj\n", 4),
            (std::vector<std::string>{"/a/b.stl", here + "/rel/c.obj", "<cancel>", "/after.obj"}));
  EXPECT_EQ(Ask("", 1), std::vector<std::string>{"<cancel>"});
  // A last line without its line end still counts.
  EXPECT_EQ(Ask("/x.stl", 2), (std::vector<std::string>{"/x.stl", "<cancel>"}));
}

TEST(FileDialog, PromptShowsTitlePatternsAndFolder) {
  std::string prompts;
  Ask("\n", 1, &prompts);
  EXPECT_EQ(prompts.rfind("3D ? [*.stl;*.obj] (/models)\n> ", 0), 0u) << prompts;
}

}  // namespace
