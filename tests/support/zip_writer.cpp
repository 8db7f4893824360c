/*
 * Builds ZIP archive bytes in memory. Each item's local header and data go straight to the output,
 * while its central directory record collects in a separate string; the directory and the end
 * record follow the last item. The ZipFile, ZipFolder, ZipLink and ZipSpecial helpers only fill
 * ZipItem fields, and MakeZip turns the items into bytes, deflating through zlib when asked. All
 * integers are little-endian.
 */
#include "tests/support/zip_writer.h"

#include <zlib.h>

namespace testsupport {

namespace {

// Writes the low byte first and drops bits above 16, so 0x1234 gives 34 12.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Writes the low half then the high half, so 0x04034b50 becomes 50 4b 03 04.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Raw deflate, as ZIP stores it.
std::string Deflate(const std::string& data) {
  z_stream z{};
  // A window of -15 selects raw deflate with no zlib header or trailer.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // Sizing with deflateBound lets one Z_FINISH call hold all output; total_out then trims the
  // buffer.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

ZipItem ZipFile(const std::string& name, const std::string& data, bool deflate) {
  ZipItem item;
  item.name = name;
  item.data = data;
  item.deflate = deflate;
  return item;
}

ZipItem ZipFolder(const std::string& name) {
  ZipItem item;
  item.name = name;
  // Directory type with rwxr-xr-x permissions, plus the DOS directory attribute.
  item.unixMode = 040755;
  item.dosAttributes = 0x10;
  return item;
}

ZipItem ZipLink(const std::string& name, const std::string& target) {
  ZipItem item;
  item.name = name;
  item.data = target;
  item.unixMode = 0120777;
  return item;
}

ZipItem ZipSpecial(const std::string& name, uint32_t unixType) {
  ZipItem item;
  item.name = name;
  item.unixMode = unixType | 0644;
  return item;
}

std::string MakeZip(const std::vector<ZipItem>& items) {
  std::string out;
  std::string central;
  for (const ZipItem& item : items) {
    // Pre-deflated bytes force method 8 even when deflate is false.
    const bool deflated = item.deflate || !item.deflated.empty();
    const std::string stored = !item.deflated.empty() ? item.deflated : item.deflate ? Deflate(item.data) : item.data;
    // The check covers item.data, not the stored bytes.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
    // Overrides only the unpacked size; the packed size is always the real stored length.
    const uint32_t size = item.declaredSize >= 0 ? static_cast<uint32_t>(item.declaredSize)
                                                 : static_cast<uint32_t>(item.data.size());
    const uint32_t flags = (item.utf8Mark ? 0x800u : 0u) | (item.encrypted ? 1u : 0u);
    const uint32_t method = deflated ? 8 : 0;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // The fields both headers share: version needed, flags, method, time, date,
    // check, sizes, name length.
    auto PutCommon = [&](std::string& to) {
      Put16(to, 20);
      Put16(to, flags);
      Put16(to, method);
      Put16(to, 0);
      // Time 0 and a fixed date keep the output the same on every run.
      Put16(to, 0x21);
      Put32(to, crc);
      Put32(to, static_cast<uint32_t>(stored.size()));
      Put32(to, size);
      Put16(to, static_cast<uint32_t>(item.name.size()));
    };
    // Local header: signature, the shared fields, no extra field.
    Put32(out, 0x04034b50);
    PutCommon(out);
    Put16(out, 0);
    out += item.name;
    out += stored;
    // Central directory record.
    Put32(central, 0x02014b50);
    // The system goes in the high byte of "version made by", with 20 in the low byte.
    Put16(central, (uint32_t{item.system} << 8) | 20);
    PutCommon(central);
    // Extra field length, comment length, disk start and internal attributes are all zero.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    // For example, 0100644 with no DOS attributes gives 0x81A40000.
    Put32(central, (item.unixMode << 16) | item.dosAttributes);
    Put32(central, offset);
    central += item.name;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // Entry counts are 16-bit, given once for this disk and once in total.
  Put16(out, static_cast<uint32_t>(items.size()));
  Put16(out, static_cast<uint32_t>(items.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

}  // namespace testsupport
