// 3DS files written byte by byte for the tests: chunks with the length their
// content gives (or any length a test wants), and the typed chunks the reader
// knows, built from plain values.
//
//   std::string file = threeds::Main(threeds::Edit(threeds::Material("red", 0x0000FF) +
//                                                  threeds::Object("box", mesh)));
//
// Header only; bytes are kept in std::string.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/text/text.h"

namespace threeds {

inline std::string U16(uint16_t v) { return std::string{char(v & 255), char(v >> 8)}; }
inline std::string U32(uint32_t v) { return U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16)); }
inline std::string F32(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return U32(bits);
}
inline std::string CString(const std::string& s) { return s + std::string(1, '\0'); }

// A chunk whose length field says `length`, whatever the content is.
inline std::string ChunkWithLength(uint16_t id, uint32_t length, const std::string& content) {
  return U16(id) + U32(length) + content;
}
inline std::string Chunk(uint16_t id, const std::string& content) {
  return ChunkWithLength(id, uint32_t(6 + content.size()), content);
}

inline std::string Main(const std::string& content) { return Chunk(0x4D4D, content); }
inline std::string Edit(const std::string& content) { return Chunk(0x3D3D, content); }

// A material: name, diffuse colour as red, green, blue bytes, texture file name.
inline std::string Material(const std::string& name, uint8_t r, uint8_t g, uint8_t b,
                            const std::string& texture = std::string()) {
  std::string content = Chunk(0xA000, CString(name)) + Chunk(0xA020, Chunk(0x0011, std::string{char(r), char(g), char(b)}));
  if (!texture.empty()) content += Chunk(0xA200, Chunk(0xA300, CString(texture)));
  return Chunk(0xAFFF, content);
}

struct Triangle {
  uint16_t a, b, c;
};
struct Group {
  std::string material;
  std::vector<uint16_t> faces;
};

inline std::string VertexListChunk(const std::vector<std::vector<float>>& points) {
  std::string s = U16(uint16_t(points.size()));
  for (const auto& p : points) s += F32(p[0]) + F32(p[1]) + F32(p[2]);
  return Chunk(0x4110, s);
}
inline std::string MapListChunk(const std::vector<std::vector<float>>& uvs) {
  std::string s = U16(uint16_t(uvs.size()));
  for (const auto& t : uvs) s += F32(t[0]) + F32(t[1]);
  return Chunk(0x4140, s);
}
inline std::string GroupChunk(const Group& g) {
  std::string s = CString(g.material) + U16(uint16_t(g.faces.size()));
  for (uint16_t f : g.faces) s += U16(f);
  return Chunk(0x4130, s);
}
inline std::string FaceListChunk(const std::vector<Triangle>& faces, const std::vector<Group>& groups) {
  std::string s = U16(uint16_t(faces.size()));
  for (const Triangle& t : faces) s += U16(t.a) + U16(t.b) + U16(t.c) + U16(7);
  for (const Group& g : groups) s += GroupChunk(g);
  return Chunk(0x4120, s);
}
inline std::string Object(const std::string& name, const std::string& meshContent) {
  return Chunk(0x4000, CString(name) + Chunk(0x4100, meshContent));
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace threeds
