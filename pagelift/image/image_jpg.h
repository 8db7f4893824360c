// ImageJPG: the reader of baseline sequential JPEG files (JFIF). The whole
// file is read into memory and its markers walked in one of two modes:
//
//   header mode (ReadHeader: LoadFile and the content probe)  every segment
//     is read (sizes, tables, the info text), scans are not decoded;
//   decode mode (SerializeFormat on a loading archive)  the same walk, and
//     each SOS segment is followed by the decoding of its scan (jpeg_decode).
//
// Only the baseline process (SOF0) is read: every other coding process stops
// the load with an alert. There is no writer.
//
//   Image img;                        // ImageJPG is one of its format parts
//   img.SerializeFile(false, u"photo.jpg");
//
// Problems in a file are alerts (ErrorBeep) that never open a dialog; each
// kind of alert is shown once per load.
#pragma once
#include <cstdint>

#include "pagelift/image/image_format.h"
#include "pagelift/image/jpeg_markers.h"

class ImageJPG : public ImageFormat {
 public:
  const ImageFormatTraits& Traits() const override;
  // Loading: Clear, then the walk in header mode; 1 or 0. Storing: 0.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear, then the walk in decode mode; 1 when it ended well and
  // decoded a scan, else 0. Storing: the refusal.
  int SerializeFormat(ImageArchive& ar) override;

  // The walk. False for a storing archive, an empty file, no start of image
  // followed by a marker, a second start of image, or a reader that stopped
  // the load; true at the end of the image or of the data.
  virtual bool LoadData(ImageArchive& ar, bool decode);
  // Position of the first 0xFF 0xD8; the length when there is none.
  virtual uint64_t FindSOI(const Bytes& bytes) const;
  // The segment readers, for the segment whose marker stands at m_Pos: 1 to
  // go on, 0 to stop the load.
  virtual int ReadSOF0(const Bytes& bytes);
  virtual int ReadAPP0(const Bytes& bytes);
  virtual int ReadDQT(const Bytes& bytes);
  virtual int ReadDHT(const Bytes& bytes);
  virtual int ReadSOS(const Bytes& bytes);
  virtual int ReadCOM(const Bytes& bytes);
  virtual int ReadDRI(const Bytes& bytes);
  // " Skip name(0xFFxx)" appended to the info text; 1.
  virtual int SkipMarker(uint8_t marker);
  // " Stop name(0xFFxx)" appended and shown; 0.
  virtual int StopMarker(uint8_t marker);
  // The scan whose data starts at m_Pos into the pixels; m_Pos is left on the
  // 0xFF of the marker that ends it. 1, also when the data ends early or is
  // broken (the pixels so far kept); 0 when the frame or the tables cannot be
  // decoded, or the picture is beyond the pixel budget (the load stops;
  // beyond the budget the info text also says the file cannot be read).
  virtual int DecodeScan(const Bytes& bytes);

  // What the walk read.
  const JpgArrays3b& Huffman(int index) const { return m_Huffman[index & 7]; }
  const uint8_t* Quant(int table) const { return m_Quant[table & 3]; }
  uint16_t RestartInterval() const { return m_RestartInterval; }

 protected:
  int64_t m_Length = 0;  // bytes of the file in memory
  uint64_t m_Pos = 0;    // position in them
  JpgArrays4 m_Frame;
  JpgArrays3 m_Scan;
  uint16_t m_RestartInterval = 0;
  JpgArrays3b m_Huffman[8];  // class x 4 + id (class 0 DC, 1 AC)
  uint8_t m_Quant[4][64] = {};  // natural order

 private:
  enum Alert : uint32_t;
  // Shows the alert unless its kind was shown in this load; 1 / 0 as the
  // caller returns: stop is 0.
  void AlertOnce(Alert kind, const Text& text, uint32_t ms);
  int Refuse(Alert kind, const Text& text);
  // The segment's tables and the walk's own state back to the start.
  void ResetTables();

  bool quantDefined_[4] = {};
  uint32_t alertsShown_ = 0;
  uint64_t pixelsDecoded_ = 0;  // over all scans of the load
  bool pixelsReady_ = false;  // a scan was decoded into the pixels, of these sizes
  int32_t pixelsWidth_ = 0;
  int32_t pixelsHeight_ = 0;
};
