/*
 * Helpers that build and read back the byte forms the application data stores use, plus a fixture
 * that gives each test its own store folders. The AppDataWorld constructor points XDG_CONFIG_HOME
 * at a new temporary folder and registers the embedded defaults. It then creates the notifier
 * table and the stores. Its destructor undoes those steps in reverse order and deletes the folder.
 * compressedBlock and stringPayload produce payloads as the stores write them, and fileItem reads
 * one item file back, so a test can compare stored bytes with what it wrote.
 */
#pragma once
// A world for the application data tests: a fresh configuration folder
// (XDG_CONFIG_HOME) per test, the live-notifier table and the three stores
// of the product made as start-up makes them, and embedded defaults
// registered from blocks built here.

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zantest {

inline zan::CByteBuffer bytes(const std::string& s)
{
  zan::CByteBuffer b;
  b.setSize(uint32_t(s.size()));
  // The copy is skipped for an empty string, so data() is never touched when there is nothing to
  // copy.
  if (!s.empty())
    std::memcpy(b.data(), s.data(), s.size());
  return b;
}

inline std::string str(const zan::CByteBuffer& b)
{
  // A null chars() is replaced by an empty literal, so the string constructor never receives a
  // null pointer.
  return std::string(b.chars() ? b.chars() : "", b.size());
}

// One zlib block as the stores write it.
inline std::vector<uint8_t> compressedBlock(const std::string& payload, uint32_t id)
{
  zan::CWriteSeqBuffer sequence;
  zan::CError* e = sequence.writeCompressedData(bytes(payload), id);
  // A write error fails the test without stopping it, and destroy is called whether or not an
  // error came back.
  EXPECT_EQ(e, nullptr);
  zan::CError::destroy(e);
  std::vector<uint8_t> out(sequence.getSize());
  sequence.copyTo(out.data());
  return out;
}

// The payload of a 'dstr' item.
inline std::string stringPayload(const char* text)
{
  zan::CWriteSeqBuffer sequence;
  // Any error from writeString is dropped, and the payload is whatever bytes the sequence holds
  // afterwards.
  zan::CError::destroy(sequence.writeString(text));
  zan::CByteBuffer b;
  sequence.getData(b);
  return str(b);
}

inline std::string readFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& content)
{
  // Parent folders are created first, so an item can be written into a store folder that does not
  // exist yet.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The item file read back as one block; "<no file>" or "<damaged>" else.
inline std::string fileItem(const std::filesystem::path& path, uint32_t id = zan::kAppDataStringId)
{
  zan::CFileReader file;
  if (zan::CError* e = file.open(path.c_str(), false)) {
    zan::CError::destroy(e);
    return "<no file>";
  }
  zan::CByteBuffer data;
  // Any error from readCompressedData gives "<damaged>", so a test can tell an unreadable file
  // from a missing one.
  if (zan::CError* e = file.readCompressedData(data, id)) {
    zan::CError::destroy(e);
    return "<damaged>";
  }
  return str(data);
}

// Embedded defaults of the tests, registered once per process.
inline void registerTestDefaults()
{
  // blobs and rows are static because the registered table points into them and must outlive every
  // test; a non-empty rows means the table is already registered.
  static std::vector<std::vector<uint8_t>> blobs;
  static std::vector<zan::CResourceRow> rows;
  if (!rows.empty())
    return;
  auto add = [](const std::string& payload, uint32_t id) {
    const std::vector<uint8_t> block = compressedBlock(payload, id);
    // Each blob is the block's byte size as a 4-byte native-order prefix followed by the block, so
    // a 20-byte block gives a 24-byte blob.
    std::vector<uint8_t> blob(4 + block.size());
    const uint32_t size = uint32_t(block.size());
    std::memcpy(blob.data(), &size, 4);
    std::memcpy(blob.data() + 4, block.data(), block.size());
    blobs.push_back(std::move(blob));
  };
  // The three blobs pair by index with names below, so this order must match: "Graphite" for
  // AppDataLocal_uicolor-name, a raw list for AppDataGlobal_uicolor-presets, "1" for
  // AppDataGroup_tablet-mode.
  add(stringPayload("Graphite"), zan::kAppDataStringId);
  add("preset-list", zan::kAppDataListId);
  add(stringPayload("1"), zan::kAppDataStringId);
  const char* names[] = {"AppDataLocal_uicolor-name", "AppDataGlobal_uicolor-presets", "AppDataGroup_tablet-mode"};
  // Row pointers are taken only after every push_back, so growth of blobs cannot leave a row
  // pointing at freed storage.
  for (size_t i = 0; i < blobs.size(); ++i)
    rows.push_back(zan::CResourceRow{blobs[i].data(), names[i]});
  // A row of two nulls ends the table.
  rows.push_back(zan::CResourceRow{nullptr, nullptr});
  zan::registerResourceTable(rows.data());
}

class AppDataWorld
{
public:
  AppDataWorld()
  {
    // mkdtemp replaces the six X in place with a unique suffix, so pattern then holds the created
    // folder's path.
    char pattern[] = "/tmp/zan_appdata_XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    config = base / "config";
    // Overwriting is forced, and it happens before the stores are created.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    zan::setBundleFolder("");
    registerTestDefaults();
    zan::createLiveNotifierTable();
    zan::createAppDataStores("Zandmer", "Audio Plug-Ins", "Brindlehall Plus");
  }
  ~AppDataWorld()
  {
    zan::destroyAppDataStores();
    zan::destroyLiveNotifierTable();
    zan::setBundleFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
  }

  // The three levels nest under config: the global folder is named by the first argument of
  // createAppDataStores, the group folder adds the second, and the local folder adds the third.
  std::filesystem::path localFolder() const { return config / "Zandmer/Audio Plug-Ins/Brindlehall Plus"; }
  std::filesystem::path groupFolder() const { return config / "Zandmer/Audio Plug-Ins"; }
  std::filesystem::path globalFolder() const { return config / "Zandmer"; }

  std::filesystem::path base;
  std::filesystem::path config;
};

} // namespace zantest
