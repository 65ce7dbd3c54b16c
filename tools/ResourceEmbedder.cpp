// Turns files into a resource table source: each blob a u32 byte count
// (little-endian) followed by the file's bytes, rows {blob, name}, a null row
// at the end.
//
//   zan_embed <manifest> <output.cpp> <table name>
//
// The manifest holds two lines per resource: its name, then the file's path.

#include "tools/common/FileNameBytes.h"
#include "tools/common/SameFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Resource
{
  std::string name;
  std::string path;
};

bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A C string literal; every byte outside printable ASCII as three octal digits.
std::string literal(const std::string& text)
{
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += char(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof(octal), "\\%03o", unsigned(c));
      out += octal;
    }
  }
  return out + "\"";
}

void writeBlob(std::ostream& out, size_t index, const std::vector<unsigned char>& bytes)
{
  const uint64_t n = bytes.size();
  out << "alignas(4) const uint8_t kBlob" << index << "[] = {\n  " << (n & 0xFF) << ", " << ((n >> 8) & 0xFF) << ", "
      << ((n >> 16) & 0xFF) << ", " << ((n >> 24) & 0xFF) << ",";
  for (size_t i = 0; i < bytes.size(); ++i)
    out << (i % 24 == 0 ? "\n  " : " ") << unsigned(bytes[i]) << ",";
  out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <manifest> <output.cpp> <table name>\n", argv[0]);
    return 2;
  }
  if (zan::refusesNonUtf8Name("zan_embed", "<manifest>", argv[1]) ||
      zan::refusesNonUtf8Name("zan_embed", "<output.cpp>", argv[2]) ||
      zan::refusesToReplace("zan_embed", argv[1], argv[2]))
    return 2;
  std::ifstream manifest(argv[1]);
  if (!manifest) {
    std::fprintf(stderr, "zan_embed: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Resource> resources;
  Resource r;
  while (std::getline(manifest, r.name) && std::getline(manifest, r.path))
    resources.push_back(r);

  std::ostringstream out;
  out << "// Made by zan_embed from " << argv[1] << "; do not edit.\n"
      << "#include \"Sources/Core/Streams/ResourceReader.h\"\n\n"
      << "namespace zan {\n\nnamespace {\n\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    if (zan::refusesToReplace("zan_embed", resources[i].path, argv[2]))
      return 2;
    std::vector<unsigned char> bytes;
    if (!readFile(resources[i].path, bytes)) {
      std::fprintf(stderr, "zan_embed: cannot read resource %s\n", resources[i].path.c_str());
      return 1;
    }
    if (uint64_t(bytes.size()) > 0xFFFFFFFFu) {
      std::fprintf(stderr, "zan_embed: resource %s is larger than 4 GB\n", resources[i].path.c_str());
      return 1;
    }
    writeBlob(out, i, bytes);
  }
  out << "} // namespace\n\n"
      << "extern const CResourceRow " << argv[3] << "[];\n"
      << "const CResourceRow " << argv[3] << "[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i)
    out << "  {kBlob" << i << ", " << literal(resources[i].name) << "},\n";
  out << "  {nullptr, \"\"},\n};\n\n} // namespace zan\n";

  const std::string text = out.str();
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "zan_embed: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
