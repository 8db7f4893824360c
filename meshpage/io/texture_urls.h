// Texture url lists: a scene file (VRML, classic or XML X3D) may name a
// texture by a list of alternatives, to be tried in order:
//
//   url [ "palmtop.rgb" "palmtop.png" ]           VRML, classic X3D
//   url='"tex.png" "http://host/tex-big.png"'    XML X3D
//
//   TextureUrls urls(modelPath);                  // one per model read
//   part.SetTexture(urls.Choose(value));          // "palmtop.png", found beside the model
//
// SplitTextureUrl cuts a url into its entries. TextureUrls gives the entry a
// part takes as its texture name: the first one that the usual lookup finds
// (LookUpReferencedFile: FindReferencedFile's road, nothing said) and that
// is an image (IsTextureImage: its first bytes); else the first entry, which
// the usual lookup then says as it says any name ("texture not found:
// <first entry>", or the copy's "texture not an image"). An http(s) entry is
// looked up, and taken, by its file name. A url of one entry is not looked up
// here. Each distinct url is chosen once per TextureUrls (many shapes share
// one url), and the lookups share the folder listings of the scope they run
// in (ReferencedFilesScope). No quote and no list reaches a part's name.
#pragma once
#include <string_view>
#include <unordered_map>

#include "lib/text/text.h"

// The entries of a url: when it begins (after white space and commas) with
// a double or single quote, the quoted strings in either quote, with white
// space or commas between them (an unclosed one runs to the end, trimmed; a
// word between them counts as an entry too; blank ones are dropped); else
// the url as written, without white space and commas around it, as one
// entry. None for a url of white space and commas only.
TextList SplitTextureUrl(std::string_view url);

// Whether an entry names a file on the web ("http://", "https://", any case).
bool IsWebUrl(std::string_view entry);

class TextureUrls {
 public:
  // Without a model path nothing is looked up: a url gives its first entry.
  explicit TextureUrls(Text modelPath = Text());

  // The texture name a url's entries (SplitTextureUrl) give, as said at the
  // top; empty for a url without entries.
  Text Choose(std::string_view url);

 private:
  Text modelPath_;
  std::unordered_map<Text, Text> chosen_;  // by the url's text
};
