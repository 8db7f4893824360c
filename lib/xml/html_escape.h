// Outside text made safe for a page: names of files and folders that a user
// dropped can hold any character, so they are escaped where a page puts them,
// never inside the HTML builders (which also write the program's own markup).
//
//   HT_Make_a(UrlEncodeName(name), HtmlEscape(name));   // <a href="a%20b.png">a b.png</a>
//
// Both escapes decide by a small fixed character class, never by the locale.
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
// The text with & < > " ' written as character references, so it reads as
// plain text in an element and in an attribute value of either quote.
Text HtmlEscape(const Text& text);

// One path segment (a file or folder name) as a relative URL path segment:
// ASCII letters, digits and "-._~" stay, other ASCII characters become %XX
// (so "/", ":", "?", "#", "%", quotes and markup characters lose their
// meaning). Other characters stay as they are, which a page in UTF-8 may
// hold, except controls, non-characters and broken surrogates, which become
// their UTF-8 bytes as %XX (U+FFFD for a broken surrogate).
Text UrlEncodeName(const Text& name);

// A relative address made of segments between "/": every segment encoded
// with UrlEncodeName, the slashes kept.
Text UrlEncodePath(const Text& path);
#endif
