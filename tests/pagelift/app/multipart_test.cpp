/*
 * Checks the multipart/form-data pieces of an upload: the exact part head and tail, how file names
 * are escaped, how boundaries are built, and UploadBody, the streamed body. The fixture pins the
 * time zone to UTC and installs a fake clock, so BoundaryStamp and the boundaries built from it
 * are the same on every run. The streaming tests read in pieces of very different sizes and check
 * the stream against MakeUploadBody, the in-memory body. They also check that the stream ends with
 * -1 when the file holds the boundary, cannot be read, or is not its announced size.
 */
#include "pagelift/app/multipart.h"

#include "lib/folders/folders.h"
#include "platform/clock.h"
#include "tests/pagelift/app/upload_fixture.h"
#include "tests/support/multipart_reader.h"
#include "tests/support/time_zone.h"

namespace {

using uploadtest::T;
using uploadtest::U8;

class MultipartTest : public uploadtest::UploadTest {
 protected:
  testsupport::ScopedTimeZone zone{"UTC0"};
  // 3600*2 + 60*3 + 4 adds 02:03:04 to a midnight UTC, which gives the "020304" expected in the
  // boundary stamp.
  plat::FakeClock clock{1699920000 + 3600 * 2 + 60 * 3 + 4};  // 2023-11-14 02:03:04 UTC
  plat::ScopedClock useClock{&clock};
};

// Turns the byte vector into a string so that gtest can compare it and print it.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(MultipartTest, PartHeadAndTailByteForByte) {
  EXPECT_EQ(MakePartHead(T("photo.jpg"), "B0"),
            "--B0\r\n"
            "Content-Disposition: form-data; name=\"file_img\"; filename=\"photo.jpg\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n");
  EXPECT_EQ(MakePartTail("B0"), "\r\n--B0--\r\n");
  EXPECT_EQ(MakeContentTypeHeader("B0"), "Content-Type: multipart/form-data; boundary=B0");
}

// Only the quote, CR and LF change, to %22, %0D and %0A. A '%' already in the name is left as it
// is, as are ';' and '='.
TEST_F(MultipartTest, FileNameGoesOutAsUtf8WithQuoteAndLineBreaksEscaped) {
  struct Case {
    std::string name;  // UTF-8
    std::string sent;
  } cases[] = {
      {"plain.png", "plain.png"},
      {U8(u8"写真 1.png"), "\xE5\x86\x99\xE7\x9C\x9F 1.png"},
      {"a\"b.png", "a%22b.png"},
      {"a\r\nContent-Type: text/html.png", "a%0D%0AContent-Type: text/html.png"},
      {"100%.png", "100%.png"},
      {"semi;colon=x.png", "semi;colon=x.png"},
      {U8(u8"back\uF05Cslash.dat"), "back\\slash.dat"},  // an OS name's backslash, as the file has it
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = MakePartHead(T(c.name), "b");
    EXPECT_NE(head.find("; filename=\"" + c.sent + "\"\r\n"), std::string::npos) << head;
    // One header line per header whatever the name holds.
    testsupport::FormPart part;
    // Parsing the whole part proves that an escaped line break cannot start an extra header and
    // that the body is read unchanged.
    ASSERT_TRUE(testsupport::ReadSinglePartBody(head + "data" + MakePartTail("b"), "b", part));
    EXPECT_EQ(part.fileName, c.sent);
    EXPECT_EQ(part.name, "file_img");
    EXPECT_EQ(part.contentType, "application/octet-stream");
    EXPECT_EQ(part.data, "data");
  }
}

TEST_F(MultipartTest, BoundaryKeepsItsPrefixAndTimeAndAddsRandomCharacters) {
  EXPECT_EQ(BoundaryStamp(), "-----Sendrel__020304");
  const std::string a = MakeBoundary(BoundaryStamp(), 1, 2);
  const std::string b = MakeBoundary(BoundaryStamp(), 1, 3);
  // The prefix "-----Sendrel__020304_" is 21 characters, so the boundary is 37 long and its last
  // 16 characters are checked below.
  EXPECT_EQ(a.size(), std::string("-----Sendrel__020304_").size() + 16);
  EXPECT_EQ(a.rfind("-----Sendrel__020304_", 0), 0u);
  EXPECT_NE(a, b);
  for (char c : a.substr(21)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << a;
  // The system's random source gives another boundary each time.
  EXPECT_NE(NewBoundary(), NewBoundary());
  uint64_t n = 0;
  // A counter as the random source returns 1 and then 2, so NewBoundary must equal
  // MakeBoundary(stamp, 1, 2). This shows that it draws two values, in that order.
  SetBoundaryRandom([&] { return ++n; });
  EXPECT_EQ(NewBoundary(), a);
  // Puts the system random source back so later tests get boundaries that differ.
  SetBoundaryRandom(nullptr);
}

// Data that holds the boundary stops the stream before the boundary is
// handed out whole, wherever it lies and whatever the size of the reads.
TEST_F(MultipartTest, StreamStopsBeforeTheBoundaryGoesOut) {
  const std::string boundary = MakeBoundary(BoundaryStamp(), 1, 2);
  // 4096 - 5 places the boundary across a 4096-byte read, and 70000 places it well into the file.
  for (size_t at : {size_t(0), size_t(1), size_t(1000), size_t(4096 - 5), size_t(70000)}) {
    std::string data(80000, 'x');
    data.replace(at, boundary.size(), boundary);
    const Text file = Make("holds.bin", data);
    for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
      SCOPED_TRACE(std::to_string(at) + " by " + std::to_string(piece));
      UploadBody body;
      ASSERT_TRUE(body.Open(file, boundary, data.size()));
      std::string out;
      std::vector<char> buffer(piece);
      long n = 0;
      while ((n = body.Read(buffer.data(), piece)) > 0) out.append(buffer.data(), static_cast<size_t>(n));
      // Finding the boundary ends the stream with -1, not the 0 of a normal end.
      EXPECT_EQ(n, -1);
      EXPECT_TRUE(body.BoundaryFound());
      const size_t head = MakePartHead(T("holds.bin"), boundary).size();
      // The search starts after the head, because the head itself holds the boundary.
      EXPECT_EQ(out.find(boundary, head), std::string::npos);
      // At least the boundary's last byte is held back. With the boundary at position 0, the
      // output is shorter than head + boundary size.
      EXPECT_LT(out.size(), head + at + boundary.size());
    }
  }
  // Nearly the boundary is plain data.
  std::string near(5000, 'y');
  // The boundary less its last byte, then the boundary less its first byte: neither may be taken
  // for the whole boundary.
  near.replace(100, boundary.size() - 1, boundary.substr(0, boundary.size() - 1));
  near.replace(3000, boundary.size() - 1, boundary.substr(1));
  const Text file = Make("near.bin", near);
  UploadBody body;
  ASSERT_TRUE(body.Open(file, boundary, near.size()));
  std::string out;
  char buffer[333];
  for (long n; (n = body.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(out, MakePartHead(T("near.bin"), boundary) + near + MakePartTail(boundary));
  EXPECT_FALSE(body.BoundaryFound());
}

TEST_F(MultipartTest, UnreadableFileFailsTheStream) {
  UploadBody missing;
  EXPECT_FALSE(missing.Open(T(scratch.Join("missing.bin")), "B", 0));
  UploadBody noBoundary;
  // An empty boundary is refused even though the file exists.
  EXPECT_FALSE(noBoundary.Open(Make("a.bin", "a"), "", 1));
  // Its size says 0, yet reading it fails.
  UploadBody mem;
  // On Linux this file reports size 0 but cannot be read from offset 0. Open succeeds and the
  // failure only shows while reading.
  ASSERT_TRUE(mem.Open(T("/proc/self/mem"), "B", 0));
  char buffer[4096];
  long n = 0;
  while ((n = mem.Read(buffer, sizeof buffer)) > 0) {
  }
  EXPECT_EQ(n, -1);
  // Failed tells a read error apart from a boundary found, since both end the stream with -1.
  EXPECT_TRUE(mem.Failed());
  EXPECT_FALSE(mem.BoundaryFound());
}

TEST_F(MultipartTest, UploadBodyIsHeadFileAndTail) {
  const std::string data = uploadtest::RandomBytes(5000, 7);
  const Text file = Make("d/photo.jpg", data);
  // The head carries only the file name "photo.jpg", not the "d/" folder.
  EXPECT_EQ(Str(MakeUploadBody(file, "XY")), MakePartHead(T("photo.jpg"), "XY") + data + MakePartTail("XY"));
  const Text empty = Make("d/empty.txt", "");
  // An empty file gives the head directly followed by the tail.
  EXPECT_EQ(Str(MakeUploadBody(empty, "XY")), MakePartHead(T("empty.txt"), "XY") + MakePartTail("XY"));
  // Without the debug setting no copy is written.
  EXPECT_FALSE(uploadtest::fs::exists(TextToUtf8(GetDateFolder() + T("photo.jpg.txt"))));
}

TEST_F(MultipartTest, DebugSettingWritesACopyOfTheBodyIntoTheDatedFolder) {
  Ini({"Debug=1"});
  const Text file = Make("d/photo.jpg", "abc");
  const Bytes body = MakeUploadBody(file, "XY");
  EXPECT_EQ(testsupport::ReadWholeFile(TextToUtf8(GetDateFolder() + T("photo.jpg.txt"))), Str(body));
}

// Read in pieces of every size, the streamed body equals the one in memory;
// after a seek it goes on from there.
TEST_F(MultipartTest, StreamedBodyEqualsTheBodyInMemory) {
  // Sizes of 0, 1 and 70000 bytes. With 1 MiB pieces, the largest file still fits in one read.
  for (size_t dataSize : {size_t(0), size_t(1), size_t(70000)}) {
    const std::string data = uploadtest::RandomBytes(dataSize, 11);
    const Text file = Make("s.bin", data);
    const std::string whole = Str(MakeUploadBody(file, "BND"));
    for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
      SCOPED_TRACE(std::to_string(dataSize) + " by " + std::to_string(piece));
      UploadBody body;
      ASSERT_TRUE(body.Open(file, "BND", dataSize));
      // Size is known from the announced size before anything is read.
      EXPECT_EQ(body.Size(), whole.size());
      std::string got;
      std::vector<char> buffer(piece);
      for (long n; (n = body.Read(buffer.data(), piece)) > 0;) got.append(buffer.data(), static_cast<size_t>(n));
      EXPECT_EQ(got, whole);
      // Seeking works after a full read, so the same object can be rewound. Seeking to the end
      // gives an empty rest.
      for (uint64_t offset : {uint64_t(0), uint64_t(3), uint64_t(whole.size() / 2), uint64_t(whole.size())}) {
        ASSERT_TRUE(body.Seek(offset));
        std::string rest;
        for (long n; (n = body.Read(buffer.data(), piece)) > 0;) rest.append(buffer.data(), static_cast<size_t>(n));
        EXPECT_EQ(rest, whole.substr(offset));
      }
      EXPECT_FALSE(body.Failed());
    }
  }
}

TEST_F(MultipartTest, StreamedBodyFailsWhenTheFileIsNotItsAnnouncedSize) {
  const Text file = Make("s.bin", std::string(100, 'a'));
  // The file is 100 bytes. Announcing more, fewer or none all make the stream fail.
  for (uint64_t announced : {uint64_t(101), uint64_t(99), uint64_t(0)}) {
    SCOPED_TRACE(announced);
    UploadBody body;
    ASSERT_TRUE(body.Open(file, "B", announced));
    std::vector<char> buffer(64);
    long n = 0;
    while ((n = body.Read(buffer.data(), buffer.size())) > 0) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(body.Failed());
  }
}

}  // namespace
