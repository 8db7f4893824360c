// The open-file dialog's answers given as text, and what its prompts wrote,
// for the life of a scope; the standard streams come back afterwards.
//
//   testsupport::DialogStreams dialog("a.stl\n\n");
//   SelectModelFile(...);
//   std::string prompts = dialog.Written();
#pragma once
#include <cstdio>
#include <string>

#include "platform/file_dialog.h"

namespace testsupport {

class DialogStreams {
 public:
  explicit DialogStreams(const std::string& answers) : in_(std::tmpfile()), out_(std::tmpfile()) {
    std::fputs(answers.c_str(), in_);
    std::rewind(in_);
    plat::SetDialogStreams(in_, out_);
  }
  ~DialogStreams() {
    plat::SetDialogStreams(nullptr, nullptr);
    std::fclose(in_);
    std::fclose(out_);
  }
  DialogStreams(const DialogStreams&) = delete;
  DialogStreams& operator=(const DialogStreams&) = delete;

  std::string Written() const {
    std::fflush(out_);
    std::rewind(out_);
    std::string text;
    for (int c; (c = std::fgetc(out_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace testsupport
