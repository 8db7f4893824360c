// Whether a stream is a terminal: the console program writes for a person at
// a terminal (a prompt the typed answer ends, a progress line rewritten in
// place) and for a file or pipe (where every line must end in a line end).
//
//   if (!plat::SameTerminal(in, out)) std::fputc('\n', out);   // no echo ended the prompt
#pragma once
#include <cstdio>

namespace plat {

// True when the stream is open on a terminal.
bool IsTerminal(std::FILE* stream);
// True when both streams are open on the same terminal, so that what is typed
// on the one is echoed on the other.
bool SameTerminal(std::FILE* a, std::FILE* b);

}  // namespace plat
