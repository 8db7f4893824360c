/*
 * Implements the shared frame of the format classes. LoadFile reads only the header of a file
 * whose extension the format lists for loading. Serialize chooses between the format's full
 * SerializeFormat and a header probe, guided by the Traits table. The other functions are helpers
 * the formats share: reading the rest of an archive, writing pixels as BGRA, and building the info
 * text. m_InfoText and m_LoadResult are the state these functions and the formats' ReadHeader
 * update together.
 */
#include "pagelift/image/image_format.h"

#include <algorithm>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log/dbg_dump.h"
#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

Text ArchiveExtension(const ImageArchive& ar) {
  Text ext = GetExtLower(ar.GetFilePath());
  // An archive without an extension is treated as "itx", so Serialize tests "itx" against the
  // serialize list.
  return ext.empty() ? Text(TX("itx")) : ext;
}

bool ImageFormat::HasExtension(std::span<const TextView> list, const Text& ext) {
  for (TextView e : list)
    if (e == ext) return true;
  return false;
}

int ImageFormat::Clear() {
  ImageRoot::Clear();
  ClearFormat();
  return 1;
}

int ImageFormat::LoadFile(const Text& path) {
  if (Traits().loadClears) {
    Clear();
  } else {
    SetWidth(0);
    SetHeight(0);
    SetBitCount(0);
  }
  // An empty path reloads the stored file name, and the recursive call clears again. The result is
  // 0 when no name is stored.
  if (path.empty()) return GetFileName().empty() ? 0 : LoadFile(GetFileName());
  if (!FileExists(path, false) || F_Stat(path).IsDir()) return 0;
  ImageArchive ar;
  if (!ar.OpenLoad(path)) return 0;
  // An unlisted extension gives load result 0 with the unsupported text. The archive is still
  // closed and the path still stored as the file name.
  if (!HasExtension(Traits().loadExtensions, GetExtLower(path))) {
    m_InfoText = kTextUnsupportedFile;
    m_LoadResult = 0;
  } else {
    m_LoadResult = ReadHeader(ar);
  }
  ar.Close();
  SetFileName(path);
  return m_LoadResult;
}

int ImageFormat::Serialize(ImageArchive& ar) {
  const ImageFormatTraits& traits = Traits();
  if (HasExtension(traits.serializeExtensions, ArchiveExtension(ar))) return SerializeFormat(ar);
  // ReadHeader may move the archive, so the position is saved, the archive flushed and the
  // position restored. SerializeFormat then starts where the probe did.
  const uint64_t position = ar.GetPosition();
  int probe = 0;
  if (traits.foreign != ImageFormatTraits::Foreign::kRefuse) probe = ReadHeader(ar);
  ar.Flush();
  ar.Seek(position);
  // With kProbe the full load runs only when the probe answered non-zero. With kRefuse the probe
  // stays 0, so the result is always "not supported". With kProbeThenLoad the full load runs
  // whatever the probe gave.
  if (traits.foreign == ImageFormatTraits::Foreign::kProbeThenLoad || probe != 0) return SerializeFormat(ar);
  m_InfoText = kTextNotSupported;
  return 0;
}

int ImageFormat::RefuseWriting(const Text& text) {
  ErrorBeep(text + TX("ファイルサイズは０になります"), 500);
  return 0;
}

Text ImageFormat::InfoLine(uint64_t fileLength) const {
  return TX("　　") + ToText(GetWidth()) + TX(" Ｘ ") + ToText(GetHeight()) + TX(" 　 ") +
         ToRadixDigits(fileLength, 10) + TX(" Byte");
}

Text ImageFormat::ProgressCaption(const Text& fallback) const { return m_InfoText.empty() ? fallback : m_InfoText; }

int ImageFormat::CannotRead() {
  // The full-width space separates the text only when info text is already there.
  m_InfoText += m_InfoText.empty() ? TX("未サポート") : TX("　未サポート");
  m_LoadResult = 0;
  return 0;
}

bool ReadFormatBytes(ImageArchive& ar, Bytes& out) {
  out.clear();
  const uint64_t length = ar.GetLength(), position = ar.GetPosition();
  // At or past the end, the result is true with out empty.
  if (position >= length) return true;
  // More than 2^32 bytes remaining (4,294,967,296) returns false before anything is read.
  if (length - position > kMaxFormatFileBytes) return false;
  out = ar.ReadRest();
  // A short read gives false.
  return out.size() == length - position;
}

bool WritePixelsBGRA(ImageArchive& ar, const ImageRoot& image, int64_t count, Message* progress) {
  // Pixels go out in blocks of 16384, one write of 65536 bytes each. Progress shows the last index
  // written; for a count of 20000 it shows 16383, then 19999.
  constexpr int64_t kBlock = 16384;
  Bytes block;
  block.reserve(4 * kBlock);
  for (int64_t i = 0; i < count; i += kBlock) {
    block.clear();
    const int64_t end = std::min(count, i + kBlock);
    for (int64_t k = i; k < end; ++k) AppendLE(block, image.GetPixel(k), 4);
    if (!ar.Write(block.data(), block.size())) return false;
    if (progress) progress->Show(static_cast<int32_t>(end - 1));
  }
  return true;
}
