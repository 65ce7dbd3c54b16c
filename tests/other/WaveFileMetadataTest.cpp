// Audio file metadata on hand-built fixtures: INFO and adtl lists, the
// WAVE64 summary list and markers, cue points, the sampler and broadcast
// chunks, the AIFF text chunks, and their limits.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/other/WaveTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CString;
using zan::CWaveFile;
using zantest::aiffChunk;
using zantest::aiffFile;
using zantest::bextBody;
using zantest::Bytes;
using zantest::cat;
using zantest::commBody;
using zantest::cueBody;
using zantest::cuePoint;
using zantest::lablBody;
using zantest::le32;
using zantest::listBody;
using zantest::ltxtBody;
using zantest::riffChunk;
using zantest::smplBody;
using zantest::ssndBody;
using zantest::taggedW64;
using zantest::taggedWave;
using zantest::text;
using zantest::utf16;
using zantest::w64Chunk;
using zantest::w64Marker;
using zantest::w64SummaryEntry;
using zantest::zText;

namespace {

// Opens bytes; the message of a failure, "" on success. The metadata stays
// with the file when the reader is gone.
std::string openFrom(CWaveFile& file, const Bytes& bytes)
{
  // The reader exists only inside this call, so each check a caller makes after it returns also
  // tests that the file kept its own copies of the metadata.
  zantest::WatchedReader reader(bytes);
  const std::string message = zantest::takeMessage(file.openFile(&reader));
  // Every open, whether it succeeds or fails, must leave the reader not exhausted.
  EXPECT_FALSE(reader.exhausted);
  // backwardWalkSeeks is told whether the open succeeded, and zero is expected in both cases.
  EXPECT_EQ(zantest::backwardWalkSeeks(reader, message.empty()), 0);
  return message;
}

// Collects the code units one by one, so narrow and wide texts compare by value and units such as
// 0xE9 or a lone surrogate show exactly as stored.
std::vector<int32_t> unitsOf(const CString& text)
{
  std::vector<int32_t> units;
  for (int32_t i = 0; i < text.length(); ++i)
    units.push_back(text.unitAt(i));
  return units;
}

// Wraps items in a LIST chunk of list type INFO, the list the info getters are filled from.
Bytes infoList(const Bytes& items)
{
  return riffChunk("LIST", listBody("INFO", items));
}

// Same wrapper for an adtl list, which carries the labl and ltxt chunks that attach to cue points
// by id in the marker tests.
Bytes adtlList(const Bytes& items)
{
  return riffChunk("LIST", listBody("adtl", items));
}

// Texts ------------------------------------------------------------------------

TEST(WaveFileTexts, InfoItemsLandInTheirFields)
{
  CWaveFile file;
  // ICMT appears twice and the later item wins, so infoComment reads "second". IART and ICRD have
  // no getter of their own and go to infoOther, which therefore counts exactly two entries.
  ASSERT_EQ(openFrom(file, taggedWave(infoList(cat({
                               riffChunk("INAM", zText("Name")), // five bytes, then the pad byte
                               riffChunk("IENG", zText("Eng")),
                               riffChunk("ICOP", zText("Cop")),
                               riffChunk("ICMT", zText("first")),
                               riffChunk("ISFT", zText("Soft")),
                               riffChunk("IART", zText("Artist")),
                               riffChunk("ICMT", zText("second")),
                               riffChunk("ICRD", {0x41, 0xE9}), // no NUL: the bytes as units
                           })))),
            "");
  EXPECT_TRUE(file.infoName() == "Name");
  EXPECT_TRUE(file.infoAuthor() == "Eng");
  EXPECT_TRUE(file.infoCopyright() == "Cop");
  EXPECT_TRUE(file.infoComment() == "second");
  EXPECT_TRUE(file.infoSoftware() == "Soft");
  ASSERT_EQ(file.infoOther().count(), 2u);
  EXPECT_TRUE(file.infoOther().find(CString("IART"))->value == "Artist");
  // ICRD's bytes 0x41 0xE9 have no terminator and are kept as two narrow units, with 0xE9 not
  // decoded into anything wider.
  const CString& date = file.infoOther().find(CString("ICRD"))->value;
  EXPECT_FALSE(date.isWide());
  EXPECT_EQ(unitsOf(date), (std::vector<int32_t>{0x41, 0xE9}));
}

TEST(WaveFileTexts, ListsAndTheirLimits)
{
  // 131072 bytes is the longest text accepted. One byte more gives the textual-string error, which
  // reports the length as l=131073.
  const Bytes longest(131072, 'x');
  // Each case has a trace label, the chunks placed into a tagged WAVE, and the expected open
  // message. The exif list holds an over-long INAM yet opens cleanly, because lists of another
  // type are skipped without reading their items. A list with 8 bytes after INFO (a tag plus a
  // length of 500) reads no item. The unpadded odd item fails because its pad byte would lie past
  // the list end.
  const struct
  {
    const char* label;
    Bytes chunks;
    const char* message;
  } cases[] = {
      {"an item of 131072 bytes", infoList(riffChunk("INAM", longest)), ""},
      {"an item of 131073 bytes", infoList(riffChunk("INAM", Bytes(131073, 'x'))),
       "Invalid or unsupported textual string detected (l=131073)."},
      {"another list type is skipped", riffChunk("LIST", listBody("exif", riffChunk("INAM", Bytes(200000, 'x')))), ""},
      {"a list of its type alone", riffChunk("LIST", text("INFO")), ""},
      {"a list of 8 bytes after its type reads no item", riffChunk("LIST", cat({text("INFO"), text("INAM"), le32(500)})),
       ""},
      {"the pad byte of the last item lies outside the list",
       riffChunk("LIST", listBody("INFO", riffChunk("INAM", text("odd"), false))), "Data composition error (left 0, required 1)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    // EXPECT rather than ASSERT keeps the remaining cases running after a mismatch.
    EXPECT_EQ(openFrom(file, taggedWave(c.chunks)), c.message);
  }
  // The longest accepted item is stored at its full length, not cut.
  CWaveFile file;
  ASSERT_EQ(openFrom(file, taggedWave(infoList(riffChunk("INAM", longest)))), "");
  EXPECT_EQ(file.infoName().length(), 131072);
}

TEST(WaveFileTexts, Utf16Texts)
{
  // Each case is a UTF-16 text in a WAVE64 summary list. A text stays narrow while every unit is
  // below 256, a zero unit ends it, an odd trailing byte is not decoded, and the two halves of a
  // surrogate pair stay two units.
  const struct
  {
    const char* label;
    Bytes utf16Text;
    bool wide;
    std::vector<int32_t> units;
  } cases[] = {
      {"units below 256 stay narrow", utf16({0x41, 0xE9}), false, {0x41, 0xE9}},
      {"a larger unit widens", utf16({0x41, 0xE9, 0x20AC}), true, {0x41, 0xE9, 0x20AC}},
      {"a wide unit alone", utf16({0xFF21}), true, {0xFF21}},
      {"a zero unit ends the text", utf16({0x41, 0, 0x42}), false, {0x41}},
      {"no bytes", {}, false, {}},
      {"an odd last byte is not decoded", cat({utf16({0x41, 0x42}), Bytes{0x43}}), false, {0x41, 0x42}},
      {"surrogates are units of their own", utf16({0xD83D, 0xDE00}), true, {0xD83D, 0xDE00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    // The body is a count of 2, then the ICMT entry under test, then an ITCH entry. ITCH has no
    // getter, so it is looked up in infoOther.
    ASSERT_EQ(openFrom(file, taggedW64(w64Chunk(zantest::kW64Summary,
                                                 cat({le32(2), w64SummaryEntry("ICMT", c.utf16Text),
                                                      w64SummaryEntry("ITCH", utf16({'t'}))})))),
              "");
    EXPECT_EQ(file.infoComment().isWide(), c.wide);
    EXPECT_EQ(unitsOf(file.infoComment()), c.units);
    // The next entry starts right after the text's bytes.
    EXPECT_TRUE(file.infoOther().find(CString("ITCH"))->value == "t");
  }
}

TEST(WaveFileTexts, SummaryListFailures)
{
  // A text length of 100 meets the 2 bytes of one UTF-16 unit, giving left 2, required 100. With
  // count 5 and one whole entry, 0 bytes are left where the next entry's 8 bytes (4-byte tag plus
  // 4-byte length) are needed. The 131073 length fails on its size before any text bytes are read.
  const struct
  {
    const char* label;
    Bytes body;
    const char* message;
    const char* name; // what the entries before the failure stored
  } cases[] = {
      {"count 0 stores nothing", le32(0), "", ""},
      {"a text running past the chunk", cat({le32(1), text("INAM"), le32(100), utf16({'a'})}),
       "Data composition error (left 2, required 100).", ""},
      {"a text of 131073 bytes", cat({le32(1), text("INAM"), le32(131073)}),
       "Invalid or unsupported textual string detected (l=131073).", ""},
      {"a count beyond the entries", cat({le32(5), w64SummaryEntry("INAM", utf16({'a'}))}),
       "Data composition error (left 0, required 8).", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    EXPECT_EQ(openFrom(file, taggedW64(w64Chunk(zantest::kW64Summary, c.body))), c.message);
    // Entries read before a failure stay stored, so the count-5 case still shows "a".
    EXPECT_TRUE(file.infoName() == c.name);
  }
}

TEST(WaveFileTexts, AiffTextChunks)
{
  CWaveFile file;
  ASSERT_EQ(openFrom(file, zantest::seedFile("aiff_texts")), "");
  EXPECT_TRUE(file.infoName() == "name");
  EXPECT_TRUE(file.infoAuthor() == "au");
  EXPECT_TRUE(file.infoCopyright() == "cr");
  EXPECT_TRUE(file.infoComment() == "note");

  // A text chunk claiming nearly 4 GiB in a file of a few dozen bytes fails
  // before anything is allocated for it.
  const Bytes comm = aiffChunk("COMM", commBody(1, 2, 16));
  // The FORM size 0xFFFFFFF0 and the ANNO size 0xFFFFFF00 both far exceed the real bytes. The
  // message compares the 4 bytes of "tiny" with the 4294967040 bytes (0xFFFFFF00) that ANNO
  // claims.
  Bytes huge = cat({text("FORM"), zantest::be32(0xFFFFFFF0u), text("AIFF"), comm, text("ANNO"),
                    zantest::be32(0xFFFFFF00u), text("tiny")});
  CWaveFile tiny;
  EXPECT_EQ(openFrom(tiny, huge), "Data composition error (left 4, required 4294967040).");
}

// Markers --------------------------------------------------------------------------

struct MarkerSeen
{
  // A flat copy of one marker with its label narrowed, so whole marker lists can be compared with
  // == and printed by gtest.
  uint64_t id;
  int64_t position;
  int64_t blockStart;
  int64_t sampleOffset;
  int64_t length;
  std::string label;
};

// Each marker seen in these tests must belong to the data chunk, because cue points naming another
// chunk are dropped on reading.
std::vector<MarkerSeen> markersOf(const CWaveFile& file)
{
  std::vector<MarkerSeen> seen;
  for (const CWaveFile::CMarker* m : file.markers()) {
    EXPECT_EQ(m->chunkId, zan::makeBlockId("data"));
    seen.push_back({m->id, m->position, m->blockStart, m->sampleOffset, m->length, m->label.getNarrow().narrow()});
  }
  return seen;
}

bool operator==(const MarkerSeen& a, const MarkerSeen& b)
{
  return a.id == b.id && a.position == b.position && a.blockStart == b.blockStart && a.sampleOffset == b.sampleOffset &&
         a.length == b.length && a.label == b.label;
}

// gtest uses this to print both lists when a marker comparison fails.
std::ostream& operator<<(std::ostream& out, const MarkerSeen& m)
{
  return out << "{" << m.id << " @" << m.position << " b" << m.blockStart << " o" << m.sampleOffset << " l" << m.length
             << " '" << m.label << "'}";
}

TEST(WaveFileMarkers, CuePointsLabelsAndRegions)
{
  // Ids 1 and 2 point into data and id 9 into slnt, which is dropped. The last two cuePoint
  // arguments are byte offsets: with 2-byte frames, id 1's sample offset 6 becomes 3, and id 2's
  // block start 4 and sample offset 2 become 2 and 1.
  const Bytes cue = riffChunk("cue ", cueBody({cuePoint(1, 10, "data", 0, 6), cuePoint(9, 20, "slnt"),
                                               cuePoint(2, 30, "data", 4, 2)}));
  const Bytes secondCue = riffChunk("cue ", cueBody({cuePoint(3, 40)}));
  const Bytes tooLongLabel = cat({le32(1), Bytes(131073, 'x')});
  // In the label case, labl id 7 matches no marker and is ignored, ltxt for id 1 sets its length
  // to 4800, the ltxt built with "note" leaves id 2's length at 0, and the note chunk is ignored.
  // A 12-byte ltxt is only id, length and type, which is too short to count. A label read before
  // its cue chunk finds no marker, and with duplicate ids only the first marker is labelled.
  const struct
  {
    const char* label;
    Bytes chunks;
    std::vector<MarkerSeen> markers;
  } cases[] = {
      // Block start and sample offset are bytes in the file: frames of 2
      // bytes here.
      {"points of other chunks are dropped", cue, {{1, 10, 0, 3, 0, ""}, {2, 30, 2, 1, 0, ""}}},
      {"two cue chunks add up", cat({cue, secondCue}), {{1, 10, 0, 3, 0, ""}, {2, 30, 2, 1, 0, ""}, {3, 40, 0, 0, 0, ""}}},
      {"labels and a region",
       cat({cue, adtlList(cat({riffChunk("labl", lablBody(2, zText("Fifth"))), riffChunk("labl", lablBody(7, zText("none"))),
                               riffChunk("ltxt", ltxtBody(1, 4800)), riffChunk("ltxt", ltxtBody(2, 99, "note")),
                               riffChunk("note", Bytes(5, 1))}))}),
       {{1, 10, 0, 3, 4800, ""}, {2, 30, 2, 1, 0, "Fifth"}}},
      {"a label of the id alone or one byte more changes nothing",
       cat({cue, adtlList(cat({riffChunk("labl", le32(1)), riffChunk("labl", cat({le32(2), Bytes{'z'}}))}))}),
       {{1, 10, 0, 3, 0, ""}, {2, 30, 2, 1, 0, ""}}},
      {"a region of 12 bytes changes nothing", cat({cue, adtlList(riffChunk("ltxt", cat({le32(1), le32(5), text("rgn ")})))}),
       {{1, 10, 0, 3, 0, ""}, {2, 30, 2, 1, 0, ""}}},
      {"a long label of no marker is skipped", cat({cue, adtlList(riffChunk("labl", cat({le32(8), Bytes(131073, 'x')})))}),
       {{1, 10, 0, 3, 0, ""}, {2, 30, 2, 1, 0, ""}}},
      {"labels before their cue points are lost",
       cat({adtlList(riffChunk("labl", lablBody(1, zText("early")))), cue}), {{1, 10, 0, 3, 0, ""}, {2, 30, 2, 1, 0, ""}}},
      {"the first of markers sharing an id gets the label",
       cat({riffChunk("cue ", cueBody({cuePoint(4, 1), cuePoint(4, 2)})), adtlList(riffChunk("labl", lablBody(4, zText("a"))))}),
       {{4, 1, 0, 0, 0, "a"}, {4, 2, 0, 0, 0, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    ASSERT_EQ(openFrom(file, taggedWave(c.chunks)), "");
    EXPECT_EQ(markersOf(file), c.markers);
  }
}

TEST(WaveFileMarkers, Failures)
{
  const struct
  {
    // markersLeft counts the markers that stay after a failure. The cue chunk announcing 3 points
    // keeps the 2 it read, then needs 24 bytes for the third with none left. A 3-byte labl cannot
    // hold its 4-byte id.
    const char* label;
    Bytes chunks;
    const char* message;
    size_t markersLeft;
  } cases[] = {
      {"a cue chunk announcing three points holding two",
       riffChunk("cue ", cueBody({cuePoint(1, 1), cuePoint(2, 2)}, 3)), "Data composition error (left 0, required 24).", 2},
      {"a label of 131073 bytes",
       cat({riffChunk("cue ", cueBody({cuePoint(1, 1)})), adtlList(riffChunk("labl", cat({le32(1), Bytes(131073, 'x')})))}),
       "Invalid or unsupported textual string detected (l=131073).", 1},
      {"a label of 3 bytes", cat({riffChunk("cue ", cueBody({cuePoint(1, 1)})), adtlList(riffChunk("labl", Bytes(3, 0)))}),
       "Data composition error (left 3, required 4).", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    EXPECT_EQ(openFrom(file, taggedWave(c.chunks)), c.message);
    EXPECT_EQ(size_t(file.markers().count()), c.markersLeft);
  }
}

TEST(WaveFileMarkers, Wave64Markers)
{
  CWaveFile file;
  // Marker 7 has a position beyond 32 bits and a length of -1, which reads back as 0. Marker 8 has
  // no name.
  ASSERT_EQ(openFrom(file, taggedW64(w64Chunk(zantest::kW64Markers,
                                               cat({le32(3), w64Marker(7, 5000000000ull, -1, utf16({'a', 0x20AC})),
                                                    w64Marker(8, 2, 44, {}), w64Marker(9, 3, 0, utf16({'z'}))})))),
            "");
  ASSERT_EQ(file.markers().count(), 3);
  const CWaveFile::CMarker& first = file.markers()[0];
  EXPECT_EQ(first.id, 7u);
  EXPECT_EQ(first.position, 5000000000);
  EXPECT_EQ(first.length, 0);
  EXPECT_EQ(unitsOf(first.label), (std::vector<int32_t>{'a', 0x20AC}));
  EXPECT_EQ(file.markers()[1].length, 44);
  EXPECT_TRUE(file.markers()[2].label == "z");

  // A name that runs past the chunk leaves its marker with an empty label.
  Bytes body = cat({le32(1), w64Marker(7, 1, 1, utf16({'a', 'b'}))});
  // Dropping the last 2 bytes leaves one of the two UTF-16 units, so 2 bytes remain where the name
  // needs 4.
  body.resize(body.size() - 2);
  CWaveFile failed;
  EXPECT_EQ(openFrom(failed, taggedW64(w64Chunk(zantest::kW64Markers, body))), "Data composition error (left 2, required 4).");
  ASSERT_EQ(failed.markers().count(), 1);
  EXPECT_TRUE(failed.markers()[0].label.isEmpty());
}

// Sampler and broadcast chunks -------------------------------------------------------

TEST(WaveFileSampler, LoopsAndData)
{
  CWaveFile file;
  // Each loop row is id, type, start, end, fraction, play count, in the order the checks below
  // read them. The second list is the sampler data that follows the loops.
  ASSERT_EQ(openFrom(file, taggedWave(riffChunk("smpl", smplBody({{1, 0, 10, 20, 0, 3}, {2, 1, 30, 40, 5, 0}},
                                                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})))),
            "");
  const CWaveFile::CSamplerInfo* sampler = file.sampler();
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(sampler->manufacturer, 1u);
  EXPECT_EQ(sampler->smpteOffset, 7u);
  ASSERT_EQ(sampler->loopCount(), 2);
  EXPECT_EQ(sampler->loop(0).end, 20);
  EXPECT_EQ(sampler->loop(0).playCount, 3u);
  EXPECT_EQ(sampler->loop(1).id, 2u);
  EXPECT_EQ(sampler->loop(1).fraction, 5u);
  ASSERT_EQ(sampler->samplerDataSize(), 10);
  EXPECT_EQ(Bytes(sampler->samplerData(), sampler->samplerData() + 10), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // 8192 loops is the most accepted; Refusals shows that 8193 fails.
  std::vector<std::vector<uint32_t>> most(8192, std::vector<uint32_t>{1, 2, 3, 4, 5, 6});
  CWaveFile full;
  ASSERT_EQ(openFrom(full, taggedWave(riffChunk("smpl", smplBody(most, {})))), "");
  EXPECT_EQ(full.sampler()->loopCount(), 8192);
  EXPECT_EQ(full.sampler()->loop(8191).playCount, 6u);

  // A second chunk replaces the first one's record whole.
  CWaveFile twice;
  ASSERT_EQ(openFrom(twice, taggedWave(cat({riffChunk("smpl", smplBody({{1, 0, 10, 20, 0, 3}}, {1, 2, 3})),
                                            riffChunk("smpl", smplBody({}, {}))}))),
            "");
  EXPECT_EQ(twice.sampler()->loopCount(), 0);
  EXPECT_EQ(twice.sampler()->samplerDataSize(), 0);
}

TEST(WaveFileSampler, Refusals)
{
  // A record whose header was read stays after a failure, with product 2 and no loops, unless the
  // header itself was short. A loop announced in a 36-byte body finds 0 of its 24 bytes. Sampler
  // data declared as 3 bytes finds only 2.
  const struct
  {
    const char* label;
    Bytes body;
    const char* message;
    int32_t loopsLeft; // -1: no record
  } cases[] = {
      {"8193 loops", smplBody({}, {}, 8193), "Invalid or unsupported number of sample loops detected (c=8193).", 0},
      {"sampler data of 1048577 bytes", smplBody({}, {}, 0, 1048577),
       "Invalid or unsupported sampler data detected (l=1048577).", 0},
      {"a loop announced in 36 bytes", smplBody({}, {}, 1), "Data composition error (left 0, required 24).", 0},
      {"sampler data beyond the chunk", smplBody({}, {1, 2}, 0, 3), "Data composition error (left 2, required 3).", 0},
      {"a header of 35 bytes", Bytes(35, 0), "Data composition error (left 35, required 36).", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    EXPECT_EQ(openFrom(file, taggedWave(riffChunk("smpl", c.body))), c.message);
    if (c.loopsLeft < 0) {
      EXPECT_EQ(file.sampler(), nullptr);
      continue;
    }
    // The record read so far stays: its numbers, no loops.
    ASSERT_NE(file.sampler(), nullptr);
    EXPECT_EQ(file.sampler()->product, 2u);
    EXPECT_EQ(file.sampler()->loopCount(), c.loopsLeft);
  }
}

TEST(WaveFileBroadcast, FieldsAndHistory)
{
  const Bytes description(256, 'd'); // no NUL: all 256 bytes
  Bytes body = bextBody("", "Originator", "Ref", "2024-01-02", "03:04:05", 0x123456789ull, text("A=PCM\r\n"));
  // Overwrites the first 256 bytes, the description field, so the description has no terminator
  // and is read whole.
  std::copy(description.begin(), description.end(), body.begin());
  CWaveFile file;
  ASSERT_EQ(openFrom(file, taggedWave(riffChunk("bext", body))), "");
  const CWaveFile::CBroadcastInfo* info = file.broadcastInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->description.length(), 256);
  EXPECT_TRUE(info->originator == "Originator");
  EXPECT_TRUE(info->originatorReference == "Ref");
  EXPECT_TRUE(info->originationDate == "2024-01-02");
  EXPECT_TRUE(info->originationTime == "03:04:05");
  EXPECT_EQ(info->timeReference, 0x123456789ull);
  // These fixed fields after the texts check that each one is read at its own offset.
  EXPECT_EQ(info->version, 1u);
  EXPECT_EQ(info->umid[63], 64u);
  EXPECT_EQ(info->reserved[0], 200u);
  EXPECT_TRUE(info->codingHistory == "A=PCM\r\n");

  // WAVE64 files keep it under its GUID.
  CWaveFile w64;
  ASSERT_EQ(openFrom(w64, taggedW64(w64Chunk(zantest::kW64Bext, body))), "");
  ASSERT_NE(w64.broadcastInfo(), nullptr);
  EXPECT_TRUE(w64.broadcastInfo()->originator == "Originator");
}

TEST(WaveFileBroadcast, Sizes)
{
  const Bytes fixed = bextBody("", "", "", "", "", 0, {});
  // The fixed part is 256 description + 32 originator + 32 reference + 10 date + 8 time + 8 time
  // reference + 2 version + 64 UMID + 190 reserved = 602. Cutting one byte leaves 601 − 412 = 189
  // for the 190 reserved bytes.
  ASSERT_EQ(fixed.size(), 602u);
  const struct
  {
    const char* label;
    Bytes body;
    const char* message;
  } cases[] = {
      {"602 bytes: no coding history", fixed, ""},
      {"601 bytes", Bytes(fixed.begin(), fixed.end() - 1), "Data composition error (left 189, required 190)."},
      {"a description cut short", Bytes(100, 'x'), "Data composition error (left 100, required 256)."},
      {"a coding history of 131073 bytes", cat({fixed, Bytes(131073, 'h')}),
       "Invalid or unsupported textual string detected (l=131073)."},
      {"a coding history of 131072 bytes", cat({fixed, Bytes(131072, 'h')}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    EXPECT_EQ(openFrom(file, taggedWave(riffChunk("bext", c.body))), c.message);
    // Even when reading fails, a broadcast record exists afterwards.
    ASSERT_NE(file.broadcastInfo(), nullptr);
  }
}

// Copies and closing ----------------------------------------------------------------

TEST(WaveFileRecords, CopiesAreDeep)
{
  CWaveFile source;
  ASSERT_EQ(openFrom(source, taggedWave(cat({riffChunk("smpl", smplBody({{1, 0, 10, 20, 0, 3}}, Bytes(100, 7))),
                                             riffChunk("bext", bextBody("d", "o", "r", "", "", 5, text("h")))}))),
            "");
  // Changing the copy's loop end and its first data byte must leave the source at 20 and 7, so the
  // copy owns its own loops and data.
  CWaveFile::CSamplerInfo copy(*source.sampler());
  copy.loop(0).end = 99;
  copy.samplerData()[0] = 1;
  EXPECT_EQ(source.sampler()->loop(0).end, 20);
  EXPECT_EQ(source.sampler()->samplerData()[0], 7u);
  EXPECT_EQ(copy.samplerDataSize(), 100);

  CWaveFile::CBroadcastInfo assigned;
  // Copy assignment must carry all 64 UMID and 190 reserved bytes, and the originator text must
  // change independently of the source.
  assigned = *source.broadcastInfo();
  EXPECT_EQ(Bytes(assigned.umid, assigned.umid + 64), Bytes(source.broadcastInfo()->umid, source.broadcastInfo()->umid + 64));
  EXPECT_EQ(Bytes(assigned.reserved, assigned.reserved + 190),
            Bytes(source.broadcastInfo()->reserved, source.broadcastInfo()->reserved + 190));
  assigned.originator = "changed";
  EXPECT_TRUE(source.broadcastInfo()->originator == "o");
}

TEST(WaveFileRecords, CloseEmptiesTheMetadata)
{
  zantest::WatchedReader reader(zantest::seedFile("wav_tagged"));
  CWaveFile file;
  // openFile is called directly here, so a null result means success.
  ASSERT_EQ(file.openFile(&reader), nullptr);
  ASSERT_EQ(file.markers().count(), 1);
  ASSERT_NE(file.sampler(), nullptr);
  ASSERT_TRUE(file.infoName() == "Nm");
  // close empties markers, sampler, broadcast record and every text, while frameCount still
  // reports the 4 frames read.
  ASSERT_EQ(file.close(), nullptr);
  EXPECT_EQ(file.markers().count(), 0);
  EXPECT_EQ(file.sampler(), nullptr);
  EXPECT_EQ(file.broadcastInfo(), nullptr);
  EXPECT_TRUE(file.infoName().isEmpty());
  EXPECT_TRUE(file.infoOther().isEmpty());
  EXPECT_EQ(file.frameCount(), 4);
}

} // namespace
