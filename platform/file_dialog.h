// The open-file dialog of the console program: the title is printed on the
// standard error stream as a prompt, and one answer is read per line from the
// standard input. An empty line or the end of the input is Cancel. The answer
// is the line as typed (its line end, LF or CR LF, taken off), UTF-8; what it
// names is the caller's to decide.
//
// The prompt ends in "> " and the typed answer's echo ends that line on the
// terminal. Where nothing echoes it (the answers come from a file or a pipe,
// or the prompt goes elsewhere than the terminal typed on), the dialog ends
// the line itself, so that what follows starts a line of its own.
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
bool AskOpenFileName(const OpenFileRequest& request, std::string& answer);

// For tests: read answers from this stream instead of the standard input and
// write prompts to this one instead of the standard error (nullptr restores
// either).
void SetDialogStreams(std::FILE* in, std::FILE* out);

}  // namespace plat
