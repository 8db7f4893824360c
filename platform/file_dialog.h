// The open-file dialog of the console program: the title is printed on the
// standard error stream as a prompt, and one path is read per line from the
// standard input. An empty line or the end of the input is Cancel. A relative
// path is resolved against the current folder. Paths cross this boundary as
// UTF-8.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

struct OpenFileRequest {
  std::string title;          // shown as the prompt
  std::string initialFolder;  // shown with the prompt when not empty
  std::string filter;         // description/pattern pairs, "|"-separated
};

// Returns false on Cancel (empty line, end of input, or a read error).
bool AskOpenFileName(const OpenFileRequest& request, std::string& path);

// For tests: read answers from this stream instead of the standard input and
// write prompts to this one instead of the standard error (nullptr restores).
void SetDialogStreams(std::FILE* in, std::FILE* out);

}  // namespace plat
