#include "meshpage/io/referenced_files.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log/tell_user.h"
#include "lib/text/strings.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"
#include "platform/text_codec.h"

namespace {

bool SameNameNoCase(const Text& a, const Text& lowerB) { return ToLower(a) == lowerB; }

// Only a regular file (or a link to one) is taken as a library or texture: a
// folder, a device or a FIFO of the name is passed over.
bool IsRegularFile(const Text& path) { return F_Stat(path).IsFile(); }

// A file in a folder whose OS name code page 932 cannot hold: listings
// leave it out, and a model's reference to it comes in with "_" for each
// character the text cannot hold (DecodeText).
struct UnheldName {
  Text lowerForm;    // the name as decoding gives it, lower-cased
  std::string utf8;  // the name as the OS gives it
};

// What the lookups of one conversion have listed (see ReferencedFilesScope).
class TreeIndex;
struct LookupCache {
  // Lookups may come from a reader's worker threads; the public lookups
  // take the lock (again, when they call one another).
  std::recursive_mutex mutex;
  std::unordered_map<Text, TextList> listings;  // by the folder's text
  std::unordered_map<Text, std::unique_ptr<TreeIndex>> trees;
  // The files code page 932 cannot name, by the folder's text (UnheldNames).
  std::unordered_map<Text, std::vector<UnheldName>> unheld;
  std::unordered_map<Text, std::vector<FileReference>> referencesTo;  // by the found path
  std::set<std::string> said;  // the lines said, as the user reads them
};
LookupCache* g_cache = nullptr;

std::unique_lock<std::recursive_mutex> LockCache() {
  return g_cache ? std::unique_lock<std::recursive_mutex>(g_cache->mutex) : std::unique_lock<std::recursive_mutex>();
}

// ListFiles of the folder without "." and "..": for a lookup, the one the
// scope listed first; else listed now at the end of own. Either stays where
// it is, unchanged, while the scope (or that entry of own) lives.
const TextList& FolderListing(const Text& folder, bool lookup, std::deque<TextList>& own) {
  if (!g_cache || !lookup) return own.emplace_back(ListFiles(folder, true));
  // "m" and "m/" give the same listing (ListFiles drops the separator).
  auto [at, added] = g_cache->listings.try_emplace(folder.size() == 1 ? folder : RemoveSeparator(folder));
  if (added) at->second = ListFiles(folder, true);
  return at->second;
}

// The folder's listing and then every subfolder's, level by level, one
// listing per Next. Links are listed as files by ListFiles and never
// entered, so a link loop cannot make the walk endless. A folder that is not
// there is not walked: ListFiles would list the one above it (for a model in
// a missing folder just below the root, the whole file system).
class FolderWalk {
 public:
  // For a lookup, the walk takes the scope's listings, and every listing it
  // gives stays valid while it lives; else only the last one does. Listings
  // of whole trees (the archive readers') are always made afresh: the
  // archive readers list what they have just unpacked.
  FolderWalk(Text folder, bool lookup) : root_(std::move(folder)), lookup_(lookup) {}

  // The next listing; false when the walk is over. The meter, when given,
  // has the count of folders to visit as its total and steps per subfolder.
  bool Next(const TextList*& listing, MessageBase* meter) {
    const Text* folder = nullptr;
    if (!started_) {
      started_ = true;
      if (FolderExists(root_)) folder = &root_;
    } else {
      if (meter) {
        meter->SetTotal(static_cast<uint32_t>(queue_.size()));
        if (next_ > 0) meter->Step();
      }
      // A subfolder gone since it was listed is passed over.
      while (next_ < queue_.size() && !FolderExists(queue_[next_])) ++next_;
      if (next_ < queue_.size()) folder = &queue_[next_++];
    }
    if (!folder) return false;
    if (!lookup_) own_.clear();
    listing = &FolderListing(*folder, lookup_, own_);
    for (const Text& entry : *listing)
      if (EndsWithSeparator(entry)) queue_.push_back(entry);
    return true;
  }
  size_t FoldersToVisit() const { return queue_.size(); }
  // Calls f for the root and every subfolder found so far, in walk order
  // (once the walk is over: every folder it listed, and those gone before
  // their turn came).
  template <class F>
  void ForEachFolder(F f) const {
    f(root_);
    for (const Text& folder : queue_) f(folder);
  }

 private:
  Text root_;
  bool started_ = false;
  bool lookup_;
  TextList queue_;  // the subfolders found so far, in walk order
  size_t next_ = 0;
  std::deque<TextList> own_;  // the listings made here
};

// The files (not folders) of the folder whose OS names code page 932 cannot
// hold, listed as the OS gives them: for a lookup, the scope's list, made once.
const std::vector<UnheldName>& UnheldNames(const Text& folder, std::vector<UnheldName>& own) {
  std::vector<UnheldName>* names = &own;
  if (g_cache) {
    auto [at, added] = g_cache->unheld.try_emplace(folder.size() == 1 ? folder : RemoveSeparator(folder));
    if (!added) return at->second;
    names = &at->second;
  }
  std::vector<plat::DirEntry> entries;
  if (plat::ListFolder(plat::OsPath(folder), entries) != 0) return *names;
  for (const plat::DirEntry& e : entries) {
    Text held;
    if (e.isFolder || plat::FromOsName(e.name, held)) continue;
    names->push_back({ToLower(FromUtf8(e.name)), e.name});
  }
  return *names;
}

// The files of a folder tree by name, filled as far as the lookups have
// needed: Find answers as a walk that stops at the first regular file of the
// name, without looking at any other name.
class TreeIndex {
 public:
  explicit TreeIndex(const Text& folder) : walk_(folder, true) {}

  // The first regular file named lowerName (compared without case) in walk
  // order; empty when there is none.
  Text Find(const Text& lowerName) {
    if (const auto at = byName_.find(lowerName); at != byName_.end())
      for (size_t i : at->second)
        if (Regular(i)) return *files_[i];
    // The walk goes on from where an earlier lookup left it.
    std::unique_ptr<MessageBase> meter;
    for (size_t from = files_.size(); ListNext(meter); from = files_.size()) {
      if (const auto at = byName_.find(lowerName); at != byName_.end())
        for (auto i = std::lower_bound(at->second.begin(), at->second.end(), from); i != at->second.end(); ++i)
          if (Regular(*i)) return *files_[*i];
    }
    return Text();
  }

  // The OS name (UTF-8) of the first file in walk order whose name code page
  // 932 cannot hold and whose "_"-form is lowerName; empty when there is none.
  // The tree's folders are listed so (UnheldNames) once, at the first call.
  std::string FindUnheld(const Text& lowerName) {
    if (!unheld_) {
      std::unique_ptr<MessageBase> meter;
      while (ListNext(meter)) {
      }
      unheld_.emplace();
      walk_.ForEachFolder([this](const Text& folder) {
        std::vector<UnheldName> own;
        for (const UnheldName& file : UnheldNames(folder, own)) unheld_->try_emplace(file.lowerForm, file.utf8);
      });
    }
    const auto at = unheld_->find(lowerName);
    return at == unheld_->end() ? std::string() : at->second;
  }

 private:
  static constexpr int8_t kUnknown = -1;

  // Takes the walk's next listing into the index; false when the walk is over.
  bool ListNext(std::unique_ptr<MessageBase>& meter) {
    const TextList* listing = nullptr;
    if (!walk_.Next(listing, meter.get())) return false;
    if (!meter) meter = MakeMeter("Enumerate files ...", static_cast<uint32_t>(walk_.FoldersToVisit()));
    for (const Text& entry : *listing) {
      if (EndsWithSeparator(entry)) continue;
      byName_[ToLower(GetFileName(entry))].push_back(files_.size());
      files_.push_back(&entry);
      regular_.push_back(kUnknown);
    }
    return true;
  }

  bool Regular(size_t i) {
    if (regular_[i] == kUnknown) regular_[i] = IsRegularFile(*files_[i]) ? 1 : 0;
    return regular_[i] == 1;
  }

  FolderWalk walk_;
  std::vector<const Text*> files_;  // in walk order, in the walk's listings
  std::vector<int8_t> regular_;     // of each file: 1, 0, kUnknown until asked
  std::unordered_map<Text, std::vector<size_t>> byName_;  // lower-case name -> files_
  std::optional<std::unordered_map<Text, std::string>> unheld_;  // "_"-form -> OS name
};

// The index of the tree below the folder: the scope's, else a fresh one kept in own.
TreeIndex& TreeOf(const Text& folder, std::unique_ptr<TreeIndex>& own) {
  std::unique_ptr<TreeIndex>& tree = g_cache ? g_cache->trees[folder] : own;
  if (!tree) tree = std::make_unique<TreeIndex>(folder);
  return *tree;
}

// The first regular file of the name (without case, literally, never as a
// pattern) in the tree, breadth-first; empty when none.
Text FindInTree(TreeIndex& tree, const Text& name) { return name.empty() ? Text() : tree.Find(ToLower(name)); }

// A reference that is not found may name a file whose name code page 932
// cannot hold: decoding gave it a "_" for each such character. The OS name
// (UTF-8) of the first such file, in the folders in turn, then in the tree,
// whose "_"-form is the reference's file name (without case); empty when
// there is none.
std::string UnheldFile(const TextList& folders, TreeIndex& tree, const Text& name) {
  const Text lowerName = ToLower(name);
  for (const Text& folder : folders) {
    if (folder.empty() || !FolderExists(folder)) continue;
    std::vector<UnheldName> own;
    for (const UnheldName& file : UnheldNames(folder, own))
      if (file.lowerForm == lowerName) return file.utf8;
  }
  return tree.FindUnheld(lowerName);
}

// A found file as a full path: what the current folder is now does not
// matter to it later (the driver copies only full paths).
Text FullPath(const Text& found) {
  if (IsFullPath(found)) return found;
  const Text cwd = GetCurrentFolder();
  if (cwd.empty()) return found;
  Text rest = found;
  while (rest.size() > 2 && rest[0] == '.' && IsSeparator(rest[1])) rest.erase(0, 2);
  return AddSeparator(cwd) + rest;
}

// Whether a line (as the user reads it) is to be said: once while the scope
// lives (once per conversion), every time without one.
bool FirstTime(const std::string& userLine) { return !g_cache || g_cache->said.insert(userLine).second; }

// "<line>: <model path>", once.
void SayOnce(const Text& line, const Text& modelPath) {
  const Text said = line + ": " + modelPath;
  if (FirstTime(UserText(said))) TellUser("meshpage", said);
}

// A found file, the reference that gave it kept for the scope.
Text Found(const FileReference& reference, const Text& found) {
  const Text path = FullPath(found);
  if (g_cache) {
    std::vector<FileReference>& references = g_cache->referencesTo[path];
    if (std::find(references.begin(), references.end(), reference) == references.end())
      references.push_back(reference);
  }
  return path;
}

// A reference no file was found for, said by the name the model gives, with
// the model, and kept as it stands (KeptTextureName). It was looked for by its
// file name in the folders given and in the tree. When one of them holds the
// file under a name code page 932 cannot hold, that is said instead, by the
// name the model gave with the file's own name.
Text NotFound(const FileReference& reference, const Text& name, const TextList& searched, TreeIndex& tree) {
  // Only a name that decoding may have changed is looked for so: the
  // folders are listed again, as the OS gives their names.
  const std::string unheld = name.find('_') == Text::npos ? std::string() : UnheldFile(searched, tree, name);
  const Text& written = reference.reference;
  if (unheld.empty()) {
    SayOnce("texture not found: " + written, reference.modelPath);
  } else {
    const Text folder = GetFileName(written) == name ? written.substr(0, written.size() - name.size()) : Text();
    const std::string line = "the texture name cannot be held in code page 932: " + TextToUtf8(folder) + unheld +
                             ": " + TextToUtf8(reference.modelPath);
    if (FirstTime(line)) TellUserUtf8("meshpage", line);
  }
  return KeptTextureName(written);
}

// A reference read inside root from base (see FindReferencedFileInside):
// the folder it is read from, the path it names and that path's last part.
struct InsidePath {
  Text from;   // base when it lies inside root, else root (no trailing separator)
  Text named;  // root (no trailing separator), then "/" and each part
  Text name;   // the last part; empty when the reference names root itself
};

InsidePath ReadInside(const Text& root, const Text& base, const Text& reference) {
  InsidePath out;
  const Text top = RemoveSeparator(root);
  out.from = RemoveSeparator(base);
  const bool inside = out.from.compare(0, top.size(), top) == 0 &&
                      (out.from.size() == top.size() || IsSeparator(out.from[top.size()]));
  if (!inside) out.from = top;
  // The parts below root: base's, then the reference's, cut at both
  // separators (never at the second byte of a double-byte character; a lead
  // byte before "/" is a byte of its own, as the file system reads it).
  TextList parts;
  const Text path = out.from.substr(top.size()) + "/" + reference;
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
    if (plat::IsCp932Lead(static_cast<unsigned char>(path[i])) && i + 1 < path.size() &&
        plat::IsCp932Trail(static_cast<unsigned char>(path[i + 1]))) {
      part += path.substr(i, 2);
      ++i;
    } else if (IsSeparator(path[i])) {
      take();
    } else {
      part += path[i];
    }
  }
  take();
  out.named = top;
  for (const Text& p : parts) out.named += "/" + p;
  if (!parts.empty()) out.name = parts.back();
  return out;
}

}  // namespace

bool IsFullPath(const Text& path) { return StartsWithSeparator(path); }

Text KeptTextureName(const Text& reference) { return IsFullPath(reference) ? GetFileName(reference) : reference; }

std::vector<FileReference> ReferencesTo(const Text& found) {
  const auto lock = LockCache();
  if (!g_cache) return {};
  const auto at = g_cache->referencesTo.find(found);
  return at == g_cache->referencesTo.end() ? std::vector<FileReference>() : at->second;
}

void TellOnce(const Text& line, const Text& modelPath) {
  const auto lock = LockCache();
  SayOnce(line, modelPath);
}

void ForgetFolderListings() {
  const auto lock = LockCache();
  if (!g_cache) return;
  g_cache->trees.clear();
  g_cache->listings.clear();
  g_cache->unheld.clear();
}

ReferencedFilesScope::ReferencedFilesScope() : outermost_(g_cache == nullptr) {
  if (outermost_) g_cache = new LookupCache;
}

ReferencedFilesScope::~ReferencedFilesScope() {
  if (!outermost_) return;
  delete g_cache;
  g_cache = nullptr;
}

Text ModelFolder(const Text& modelPath) {
  return GetFileName(modelPath).size() == modelPath.size() ? Text() : AddSeparator(GetFolder(modelPath));
}

Text FindExistingPath(const Text& path) {
  const auto lock = LockCache();
  if (path.empty()) return Text();
  if (IsRegularFile(path)) return path;
  const Text name = GetFileName(path);
  if (name.empty()) return Text();
  // A name without folder is looked for in the current folder.
  const bool hasFolder = name.size() != path.size();
  const Text folder = hasFolder ? GetFolder(path) : Text(".");
  if (!FolderExists(folder)) return Text();
  const Text lowerName = ToLower(name);
  std::deque<TextList> own;
  for (const Text& entry : FolderListing(folder, true, own)) {
    if (EndsWithSeparator(entry)) continue;
    const Text entryName = GetFileName(entry);
    if (SameNameNoCase(entryName, lowerName) && IsRegularFile(entry))
      return hasFolder ? AddSeparator(folder) + entryName : entryName;
  }
  return Text();
}

namespace {

// FindReferencedFile's road for a (non-empty) reference: the paths it tries
// from the model's folder, in order, then the tree below that folder.
class ModelLookup {
 public:
  ModelLookup(const Text& modelPath, const Text& reference)
      : folder_(ModelFolder(modelPath)), name_(GetFileName(reference)),
        // A relative reference is read from the model's folder, never from the
        // current one: a file there is not the model's.
        candidates_{
            IsFullPath(reference) ? reference : folder_ + name_,
            folder_ + name_,
            NormalizeSeparators(folder_ + name_),
            NormalizeSeparators(folder_ + reference),
        } {}

  // The first regular file found; empty when none is.
  Text Find() {
    const Text* const first = std::begin(candidates_);
    for (const Text* c = first; c != std::end(candidates_); ++c) {
      // Often several candidates are the same path; a missing one is listed once.
      if (std::find(first, c, *c) != c) continue;
      const Text found = FindExistingPath(*c);
      if (!found.empty()) return found;
    }
    return FindInTree(Tree(), name_);
  }

  // A reference Find found nothing for, said and kept (NotFound).
  Text SayNotFound(const FileReference& reference) {
    TextList searched;  // the candidates' folders, when they have one
    for (const Text& c : candidates_)
      if (GetFileName(c).size() != c.size()) searched.push_back(GetFolder(c));
    return NotFound(reference, name_, searched, Tree());
  }

 private:
  TreeIndex& Tree() { return TreeOf(folder_.empty() ? Text(".") : folder_, own_); }

  Text folder_, name_;
  Text candidates_[4];
  std::unique_ptr<TreeIndex> own_;
};

}  // namespace

Text FindReferencedFile(const Text& modelPath, const Text& reference) {
  const auto lock = LockCache();
  if (reference.empty()) return Text();
  ModelLookup lookup(modelPath, reference);
  const Text found = lookup.Find();
  return found.empty() ? lookup.SayNotFound({reference, modelPath}) : Found({reference, modelPath}, found);
}

Text LookUpReferencedFile(const Text& modelPath, const Text& reference) {
  const auto lock = LockCache();
  if (reference.empty()) return Text();
  const Text found = ModelLookup(modelPath, reference).Find();
  return found.empty() ? found : FullPath(found);
}

Text FindReferencedFileInside(const Text& modelPath, const Text& root, const Text& base, const Text& reference) {
  const auto lock = LockCache();
  if (reference.empty()) return Text();
  const InsidePath inside = ReadInside(root, base, reference);
  const Text found = FindExistingPath(inside.named);
  if (!found.empty()) return Found({reference, modelPath}, found);
  std::unique_ptr<TreeIndex> own;
  TreeIndex& tree = TreeOf(inside.from, own);
  const Text inTree = FindInTree(tree, inside.name);
  if (!inTree.empty()) return Found({reference, modelPath}, inTree);
  return NotFound({reference, modelPath}, inside.name, {GetFolder(inside.named)}, tree);
}

Text PathNamedInside(const Text& root, const Text& base, const Text& reference) {
  return ReadInside(root, base, reference).named;
}

TextList ListFolderTree(const Text& folder) {
  TextList all;
  FolderWalk walk(folder, false);
  const TextList* listing = nullptr;
  std::unique_ptr<MessageBase> meter;
  while (walk.Next(listing, meter.get())) {
    if (!meter) meter = MakeMeter("Enumerate files ...", static_cast<uint32_t>(walk.FoldersToVisit()));
    all.insert(all.end(), listing->begin(), listing->end());
  }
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
