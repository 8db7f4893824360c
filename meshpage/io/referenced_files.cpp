#include "meshpage/io/referenced_files.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "lib/messages/message_base.h"
#include "platform/text_codec.h"

namespace {

bool SameNameNoCase(const Text& a, const Text& lowerB) { return ToLower(a) == lowerB; }

// Only a regular file (or a link to one) is taken as a library or texture: a
// folder, a device or a FIFO of the name is passed over.
bool IsRegularFile(const Text& path) { return F_Stat(path).IsFile(); }

// Visits the listing of the folder and then of every subfolder, level by
// level; stops when the visitor returns false. Links are listed as files by
// ListFiles and never entered, so a link loop cannot make the walk endless.
// A folder that is not there is not walked: ListFiles would list the one
// above it (for a model in a missing folder just below the root, the whole
// file system).
void WalkFolderTree(const Text& folder, const std::function<bool(const TextList&)>& visit) {
  if (!FolderExists(folder)) return;
  const TextList first = ListFiles(folder, true);
  TextList queue = CollectSubfolders(first);
  const auto meter = MakeMeter("Enumerate files ...", static_cast<uint32_t>(queue.size()));
  if (!visit(first)) return;
  for (size_t i = 0; i < queue.size(); ++i) {
    if (!FolderExists(queue[i])) continue;  // gone since it was listed
    const TextList listing = ListFiles(queue[i], true);
    const TextList subfolders = CollectSubfolders(listing);
    queue.insert(queue.end(), subfolders.begin(), subfolders.end());
    if (!visit(listing)) return;
    meter->SetTotal(static_cast<uint32_t>(queue.size()));
    meter->Step();
  }
}

}  // namespace

Text ModelFolder(const Text& modelPath) {
  return GetFileName(modelPath).size() == modelPath.size() ? Text() : AddSeparator(GetFolder(modelPath));
}

Text FindExistingPath(const Text& path) {
  if (path.empty()) return Text();
  if (IsRegularFile(path)) return path;
  const Text name = GetFileName(path);
  if (name.empty()) return Text();
  // A name without folder is looked for in the current folder.
  const bool hasFolder = name.size() != path.size();
  const Text folder = hasFolder ? GetFolder(path) : Text(".");
  if (!FolderExists(folder)) return Text();
  const Text lowerName = ToLower(name);
  for (const Text& entry : ListFiles(folder, true)) {
    if (EndsWithSeparator(entry)) continue;
    const Text entryName = GetFileName(entry);
    if (SameNameNoCase(entryName, lowerName) && IsRegularFile(entry))
      return hasFolder ? AddSeparator(folder) + entryName : entryName;
  }
  return Text();
}

Text FindReferencedFile(const Text& modelPath, const Text& reference) {
  const Text folder = ModelFolder(modelPath);
  const Text name = GetFileName(reference);
  const Text candidates[] = {
      name.size() == reference.size() ? folder + reference : reference,
      folder + name,
      NormalizeSeparators(folder + name),
      NormalizeSeparators(folder + reference),
  };
  for (const Text* c = std::begin(candidates); c != std::end(candidates); ++c) {
    // Often several candidates are the same path; a missing one is listed once.
    if (std::find(std::begin(candidates), c, *c) != c) continue;
    const Text found = FindExistingPath(*c);
    if (!found.empty()) return found;
  }
  // The tree below the model's folder, breadth-first. The name is compared
  // literally (without case), never as a wildcard pattern.
  Text found;
  if (!name.empty()) {
    const Text lowerName = ToLower(name);
    WalkFolderTree(folder.empty() ? Text(".") : folder, [&](const TextList& listing) {
      for (const Text& entry : listing) {
        if (!EndsWithSeparator(entry) && SameNameNoCase(GetFileName(entry), lowerName) && IsRegularFile(entry)) {
          found = entry;
          return false;
        }
      }
      return true;
    });
  }
  return found.empty() ? candidates[3] : found;
}

Text FindReferencedFileInside(const Text& root, const Text& base, const Text& reference) {
  const Text top = RemoveSeparator(root);
  Text from = RemoveSeparator(base);
  const bool inside =
      from.compare(0, top.size(), top) == 0 && (from.size() == top.size() || IsSeparator(from[top.size()]));
  if (!inside) from = top;
  // The parts below root: base's, then the reference's, cut at both
  // separators (never at the second byte of a double-byte character).
  TextList parts;
  const Text path = from.substr(top.size()) + "/" + reference;
  Text part;
  auto take = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    if (plat::IsCp932Lead(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      part += path.substr(i, 2);
      ++i;
    } else if (IsSeparator(path[i])) {
      take();
    } else {
      part += path[i];
    }
  }
  take();
  Text named = top;
  for (const Text& part : parts) named += "/" + part;
  const Text found = FindExistingPath(named);
  if (!found.empty()) return found;
  const Text name = parts.empty() ? Text() : parts.back();
  Text inTree;
  if (!name.empty()) {
    const Text lowerName = ToLower(name);
    WalkFolderTree(from, [&](const TextList& listing) {
      for (const Text& entry : listing) {
        if (!EndsWithSeparator(entry) && SameNameNoCase(GetFileName(entry), lowerName) && IsRegularFile(entry)) {
          inTree = entry;
          return false;
        }
      }
      return true;
    });
  }
  return inTree.empty() ? named : inTree;
}

TextList ListFolderTree(const Text& folder) {
  TextList all;
  WalkFolderTree(folder, [&](const TextList& listing) {
    all.insert(all.end(), listing.begin(), listing.end());
    return true;
  });
  return all;
}

TextList EnumerateFiles(const Text& folder, const Text& pattern) {
  return SelectFiles(ListFolderTree(folder), pattern);
}

GonsA ResolveTexturePaths(GonsA model) {
  if (model.name.empty()) return model;
  // Parts often share a texture: each name is looked up once.
  std::map<Text, Text> found;
  for (Gons& part : model) {
    if (part.texture.empty()) continue;
    auto [at, added] = found.try_emplace(part.texture);
    if (added) at->second = FindReferencedFile(model.name, part.texture);
    part.SetTexture(at->second);
  }
  return model;
}
