// Where the thumbnail picture of a listed file lives, and the relative
// address under which the index page links it.
//
// The thumbnail of F is F's name with ".jpg" added and then its extension set
// to the "htm_out_thumb_ext" setting ("FilePath", default "jpg"), made safe
// with ReplaceUnsafeChars, in an "images" tree at F's site root that repeats
// the folders below the root:
//
//   <site>/20231205/094107/photo 1.png  ->  <site>/images/20231205/094107/photo_1.png.jpg
//   seen from the file:                     ../../images/20231205/094107/photo_1.png.jpg
//
// pagelift never makes thumbnails (its table builder is always called with
// making switched off); it links thumbnails that are there and removes stale
// ones. Making one goes through the maker installed with SetThumbnailMaker
// (the image library's EnsureThumbnail), which builds on GetThumbPath.
#pragma once
#include <cstdint>

#include "lib/text/text.h"

#if !TW_NARROW
// The thumbnail path of a file. Side effects: the debug dumps of the
// thumbnail maker beside it are queued for deletion at exit, and under a
// site root the thumbnail's folder is created.
Text GetThumbPath(const Text& file);
// True when the thumbnail path, or it with the extension "jpg" or "png", exists.
bool HasThumbnail(const Text& file);
// The first of those three that exists, else the thumbnail path.
Text GetExistingThumbPath(const Text& file);
// The address of the existing thumbnail relative to from (the file itself
// when from is empty), with "/" separators; empty without a thumbnail.
// A local path, not yet encoded for a page (UrlEncodePath).
Text MakeThumbLink(const Text& file, const Text& from);
// The path of to below its site root, with GetUpPath (from) in front; to
// itself when it lies below no site root. "/" separators.
Text GetRelativeUrl(const Text& from, const Text& to);
// "../" once for every folder between the site root and the path's folder
// (the path itself when it is not a regular file); "./" at the root or
// outside one.
Text GetUpPath(const Text& path);

// Makes the thumbnail of a file at the given size; true when it exists afterwards.
using ThumbnailMaker = bool (*)(const Text& source, int32_t size);
// Installs the maker that the table builder calls when it is asked to make
// thumbnails; returns the previous one. None is installed until the image
// library provides one, and then asking to make thumbnails makes none.
ThumbnailMaker SetThumbnailMaker(ThumbnailMaker maker);
ThumbnailMaker GetThumbnailMaker();
#endif
