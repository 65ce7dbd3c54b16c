// Command lines checked against declared arguments, value parsing by kind,
// and the help text.

#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using zan::CArguments;
using zan::CString;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

std::string text(const CString& s)
{
  // The UTF-8 text is copied into a std::string, so the result does not depend on the temporary
  // that toUTF8 returns.
  return s.toUTF8().chars();
}

// A program with every kind of option and one required file.
struct Program
{
  // The version text and the description reappear in the help title and usage that kTitleAndUsage
  // expects.
  CArguments args{"v1.7.0 2025", "Renders a signal."};
  // Each option takes a short name, long name, kind, description and default text; an option that
  // is not given parses its default, and help prints non-empty non-bool defaults.
  const CArguments::COption* output = args.addOption("o", "output", CArguments::kFile, "Output file.", "out.wav");
  const CArguments::COption* verbose = args.addOption("v", "verbose", CArguments::kBool, "More output.", "false");
  const CArguments::COption* count = args.addOption("n", "count", CArguments::kInt, "Repeats.", "3");
  const CArguments::COption* gain = args.addOption("g", "gain", CArguments::kDouble, "Gain.", "1.0");
  const CArguments::COption* ident = args.addOption("i", "ident", CArguments::kIdent, "Symbol.", "main");
  const CArguments::COption* dir = args.addOption("d", "dir", CArguments::kFolder, "Folder.", "");
  const CArguments::COption* note = args.addOption("", "note", CArguments::kFileOrEmpty, "Note file.", "");
  // The single positional is required, so a command line without a non-option word fails the
  // check.
  const CArguments::CPositional* input = args.addPositional("input", CArguments::kFile, "Input file.");

  std::string check(std::vector<const char*> words)
  {
    // A program path goes in as argv[0]; help prints only "tool", and reported positions count
    // from the word after it.
    words.insert(words.begin(), "/usr/bin/tool");
    args.setWords(int(words.size()), words.data());
    // Stdout is captured around check so help printed by it lands in printed; tests compare the
    // returned message with "" for success.
    testing::internal::CaptureStdout();
    const std::string message = takeMessage(args.check());
    printed = testing::internal::GetCapturedStdout();
    return message;
  }

  std::string printed;
};

TEST(Arguments, GivenValues)
{
  Program p;
  ASSERT_EQ(p.check({"-o", "out.txt", "in.txt"}), "");
  EXPECT_EQ(text(p.output->text()), "out.txt");
  EXPECT_EQ(p.output->position(), 1);
  EXPECT_EQ(text(p.args.wordOf(p.input)), "in.txt");
  EXPECT_EQ(p.input->position(), 2);
  EXPECT_FALSE(p.verbose->isGiven());
  // Position is the argv index of the option's word, and -1 for an option that was not given.
  EXPECT_EQ(p.verbose->position(), -1);
  // Options not given keep their defaults, parsed.
  EXPECT_FALSE(p.verbose->boolValue());
  EXPECT_EQ(p.count->intValue(), 3);
  EXPECT_DOUBLE_EQ(p.gain->doubleValue(), 1.0);
  // Only in.txt is counted among the words here.
  EXPECT_EQ(p.args.words().count(), 1);

  Program q;
  // Spaces around words are trimmed, backslashes become slashes, a short option may carry its
  // value joined, the gain accepts a comma as decimal point, a folder gets a trailing slash, and
  // "--note=" gives an empty but given value.
  ASSERT_EQ(q.check({"  in\\x.txt ", "-oout.txt", "--verbose", "-n", "-7", "--gain= 0,5 ", "-d", "dir\\sub",
                     "--note="}),
            "");
  EXPECT_EQ(text(q.args.wordOf(q.input)), "in/x.txt");
  EXPECT_EQ(q.input->position(), 1);
  EXPECT_EQ(text(q.output->text()), "out.txt");
  EXPECT_EQ(q.output->position(), 2);
  EXPECT_TRUE(q.verbose->boolValue());
  EXPECT_EQ(q.verbose->position(), 3);
  // "-n -7": the next word is the value whatever it starts with, one position.
  EXPECT_EQ(q.count->intValue(), -7);
  EXPECT_EQ(q.count->position(), 4);
  EXPECT_DOUBLE_EQ(q.gain->doubleValue(), 0.5);
  EXPECT_EQ(text(q.dir->text()), "dir/sub/");
  EXPECT_TRUE(q.note->isGiven());
  EXPECT_EQ(text(q.note->text()), "");
}

TEST(Arguments, BoolForms)
{
  // A bare flag reads as "true"; with "=" the text is kept as written and parsed, so "0" is false,
  // while "TRUE" and even "2.5" are true.
  struct Case
  {
    std::vector<const char*> words;
    bool value;
    const char* text;
  } cases[] = {
      {{"--verbose", "x"}, true, "true"},
      {{"--verbose=0", "x"}, false, "0"},
      {{"--verbose=TRUE", "x"}, true, "TRUE"},
      {{"-v", "x"}, true, "true"},
      {{"x", "--verbose=2.5"}, true, "2.5"},
  };
  for (const Case& c : cases) {
    Program p;
    ASSERT_EQ(p.check(c.words), "") << c.words[0];
    EXPECT_EQ(p.verbose->boolValue(), c.value) << c.words[0];
    EXPECT_EQ(text(p.verbose->text()), c.text) << c.words[0];
  }
}

TEST(Arguments, CommandLineFailures)
{
  // A bool short option takes no joined value ("-vx"). A short name in long form ("--o=x"), "--"
  // alone and "-" alone are rejected. A second "=" counts as no value. A value option at the end
  // has no value. Setting one option through both its spellings fails at the second word. An extra
  // positional is too many.
  struct Case
  {
    std::vector<const char*> words;
    const char* message;
  } cases[] = {
      {{"-vx", "x"}, "Unexpected argument value specified in \"-vx\" at command line position 1."},
      {{"--o=x", "x"}, "Invalid argument name in \"--o=x\" specified at command line position 1."},
      {{"x", "-q"}, "Invalid argument name in \"-q\" specified at command line position 2."},
      {{"--", "x"}, "Invalid argument name in \"--\" specified at command line position 1."},
      {{"--output=a=b", "x"}, "No argument value specified in \"--output=a=b\" at command line position 1."},
      {{"--output", "x"}, "No argument value specified in \"--output\" at command line position 1."},
      {{"x", "-o"}, "No argument value specified in \"-o\" at command line position 2."},
      {{"-o", "a", "--output=b", "x"}, "Redefining argument \"o\"'s value at command line position 2 is not allowed."},
      {{"--output=b", "x", "-o", "a"}, "Redefining argument \"output\"'s value at command line position 3 is not allowed."},
      {{"-", "x"}, "Invalid argument \"-\" specified at command line position 1."},
      {{"a", "b"}, "Too many arguments specified in the command line at position 2."},
      {{"-v"}, "Not enough required arguments specified in the command line."},
  };
  for (const Case& c : cases) {
    // A fresh Program per case is needed because check stores values and positions in the options.
    Program p;
    EXPECT_EQ(p.check(c.words), c.message) << c.words[0];
  }
}

TEST(Arguments, ValueFailuresByKind)
{
  // Each message names the argument as written and the position of its option word; after the
  // backslash is turned into a slash, "dir\\" fails as ending with a slash.
  struct Case
  {
    std::vector<const char*> words;
    const char* message;
  } cases[] = {
      {{"-o", "a\tb", "x"}, "Argument \"o\" specified at the command line position 1 contains unallowed characters."},
      {{"-o", "", "x"}, "File name argument \"o\" specified at the command line position 1 cannot be empty."},
      {{"x", "--output=dir\\"},
       "File name argument \"output\" specified at the command line position 2 cannot end with a slash."},
      {{"x/"}, "File name argument \"input\" specified at the command line position 1 cannot end with a slash."},
      {{"-i", "9lives", "x"},
       "C identifier \"9lives\" specified in the \"i\" argument at the command line position 1 cannot begin with a "
       "non-alpha character."},
      {{"--ident=my-name", "x"},
       "C identifier \"my-name\" specified in the \"ident\" argument at the command line position 1 contains unallowed "
       "character(s)."},
      {{"--ident=", "x"}, "Argument \"ident\" specified at the command line position 1 contains an empty C identifier."},
      {{"--verbose=maybe", "x"},
       "Invalid argument \"verbose\"'s boolean value \"maybe\" specified at the command line position 1."},
      {{"-n1x", "x"}, "Invalid argument \"n\"'s integer value \"1x\" specified at the command line position 1."},
      {{"--gain=abc", "x"},
       "Invalid argument \"gain\"'s floating point value \"abc\" specified at the command line position 1."},
  };
  for (const Case& c : cases) {
    Program p;
    EXPECT_EQ(p.check(c.words), c.message) << c.words[0];
  }
}

TEST(Arguments, ParseArgValueStoresWhatItCouldParse)
{
  // parseArgValue rewrites the string in place: a non-empty folder gains a trailing slash, an
  // empty one stays empty, character 31 passes for kFileOrEmpty, and an unknown kind such as 12 is
  // accepted unchanged.
  struct Case
  {
    const char* text;
    int32_t kind;
    const char* normalised;
    bool ok;
  } cases[] = {
      {"C:\\tmp", CArguments::kFolder, "C:/tmp/", true},
      {"tmp/", CArguments::kFolder, "tmp/", true},
      {"", CArguments::kFolder, "", true},
      {"", CArguments::kFileOrEmpty, "", true},
      {"a\x1F" "b", CArguments::kFileOrEmpty, "a\x1F" "b", true}, // 31 is allowed
      {"_x9", CArguments::kIdent, "_x9", true},
      {"anything at all", 12, "anything at all", true},
  };
  for (const Case& c : cases) {
    CArguments::CValue value;
    CString s(c.text);
    EXPECT_EQ(takeMessage(CArguments::parseArgValue(value, s, c.kind, "name", 1)).empty(), c.ok) << c.text;
    EXPECT_EQ(text(s), c.normalised) << c.text;
  }

  CArguments::CValue value;
  // raw is filled with all ones first, so the check below shows that a failed integer parse leaves
  // integer at 0 rather than the old bits.
  value.raw = ~0ull;
  CString bad("12x");
  // The report has the message line and then one location line in the parser's source file.
  const std::vector<std::string> lines = takeLines(CArguments::parseArgValue(value, bad, CArguments::kInt, "n", 4));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("Sources/Core/Runtime/Arguments.cpp( "), std::string::npos);
  EXPECT_EQ(value.integer, 0);
  // A 0x prefix is read as hexadecimal: "0x10" gives 16.
  CString number("0x10");
  ASSERT_EQ(CArguments::parseArgValue(value, number, CArguments::kInt, "n", 4), nullptr);
  EXPECT_EQ(value.integer, 16);
}

TEST(Arguments, ExcludedLongForm)
{
  Program p;
  // excludeLongForm removes only the "--count" spelling; "-n2" still sets the value to 2.
  p.args.excludeLongForm("count");
  EXPECT_EQ(p.check({"--count=2", "x"}), "Invalid argument name in \"--count=2\" specified at command line position 1.");
  Program q;
  q.args.excludeLongForm("count");
  EXPECT_EQ(q.check({"-n2", "x"}), "");
  EXPECT_EQ(q.count->intValue(), 2);
}

// Which word of argv holds each file or folder name, as the user named its
// argument, whatever the options' forms and order; also after a value of
// another kind failed, so that a caller can read a name's own bytes first.
TEST(Arguments, FileNamesAreFoundByTheirWordsInArgv)
{
  // fileArgumentAt gives the name under which a file or folder value was found in an argv word
  // ("<input>" for the positional, empty otherwise), and whether that name came before the value
  // in the same word.
  struct Case
  {
    std::vector<const char*> words;
    bool checks;
    // argv index: argument, whether the word holds the name before the value
    std::vector<std::tuple<int32_t, const char*, bool>> files;
  } cases[] = {
      {{"in.wav"}, true, {{1, "<input>", false}}},
      {{"-v", "-o", "o.wav", "-n", "2", "in.wav"}, true, {{3, "-o", false}, {6, "<input>", false}}},
      {{"in.wav", "--output=o.wav", "-dsub", "--note="},
       true,
       {{1, "<input>", false}, {2, "--output", true}, {3, "-d", true}, {4, "--note", true}}},
      // "-o" takes the next word, whatever it starts with.
      {{"-o", "-v", "in.wav"}, true, {{2, "-o", false}, {3, "<input>", false}}},
      {{"--gain=abc", "-o", "o.wav", "in.wav"}, false, {{3, "-o", false}, {4, "<input>", false}}},
      {{"-o", "o.wav", "in/"}, false, {{2, "-o", false}, {3, "<input>", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    Program p;
    EXPECT_EQ(p.check(c.words).empty(), c.checks);
    // The loop runs one index past the last argv word, so a word out of range must also give an
    // empty name.
    for (int32_t word = 0; word <= int32_t(c.words.size()) + 1; ++word) {
      std::string named;
      bool expectedAfter = false;
      for (const auto& [at, argument, after] : c.files)
        if (at == word) {
          named = argument;
          expectedAfter = after;
        }
      // afterName starts opposite to the expected answer, so the check passes only if
      // fileArgumentAt writes it, even for words holding no file.
      bool afterName = !expectedAfter;
      EXPECT_EQ(text(p.args.fileArgumentAt(word, &afterName)), named) << word;
      EXPECT_EQ(afterName, expectedAfter) << word;
    }
  }
}

TEST(Arguments, ReportsCarryOneLocationLine)
{
  Program p;
  // Two positional words for one required argument fail as too many; the report holds just the
  // message and one location line.
  p.args.setWords(3, std::vector<const char*>{"tool", "a", "b"}.data());
  const std::vector<std::string> lines = takeLines(p.args.check());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("Sources/Core/Runtime/Arguments.cpp( "), std::string::npos);

  // A value failure: the parse's line, then the check's.
  Program q;
  q.args.setWords(3, std::vector<const char*>{"tool", "-n1x", "x"}.data());
  EXPECT_EQ(takeLines(q.args.check()).size(), 3u);
}

// --- help ---------------------------------------------------------------------------

class ArgumentsHelp : public ::testing::Test
{
protected:
  // gAuthorName appears in the title line; SetUp fixes it for the expected text and TearDown
  // restores it for later tests.
  void SetUp() override
  {
    saved = zan::gAuthorName;
    zan::gAuthorName = "The Test Authors";
  }
  void TearDown() override { zan::gAuthorName = saved; }

  CString saved;
};

const char kTitleAndUsage[] = "tool (v1.7.0 2025) Copyright (c) 2025 The Test Authors\n"
                              "\n"
                              "Usage: tool <input> [options]\n"
                              "\n"
                              "Renders a signal.\n"
                              "\n";

TEST_F(ArgumentsHelp, HelpOptionPrintsEverythingAndStops)
{
  // Help stops the check before later words are judged, so "-q" and "--bogus" cause no failure.
  for (std::vector<const char*> words : {std::vector<const char*>{"-h", "-q"}, {"x", "--help", "--bogus"}}) {
    Program p;
    words.insert(words.begin(), "/usr/bin/tool");
    p.args.setWords(int(words.size()), words.data());
    testing::internal::CaptureStdout();
    const std::vector<std::string> lines = takeLines(p.args.check());
    const std::string printed = testing::internal::GetCapturedStdout();
    // No message line: only the location line after an empty first line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_NE(lines[1].find("Sources/Core/Runtime/Arguments.cpp( "), std::string::npos);
    // Options print in declaration order after the built-in help, each value kind with its
    // placeholder; the bool option shows neither placeholder nor its "false" default, and empty
    // defaults are left out.
    EXPECT_EQ(printed, std::string(kTitleAndUsage) +
                           "* Required argument:\n"
                           "<input>: Input file.\n"
                           "\n"
                           "* Optional arguments (can be defined anywhere in the command line):\n"
                           "-h, --help: Prints this help.\n"
                           "-o <file>, --output=<file>: Output file.  Default: out.wav.\n"
                           "-v, --verbose: More output.\n"
                           "-n <integer>, --count=<integer>: Repeats.  Default: 3.\n"
                           "-g <number>, --gain=<number>: Gain.  Default: 1.0.\n"
                           "-i <name>, --ident=<name>: Symbol.  Default: main.\n"
                           "-d <folder>, --dir=<folder>: Folder.\n"
                           "--note=<file>: Note file.\n");
  }
}

TEST_F(ArgumentsHelp, NoWordsForRequiredArgumentsPrintsTheShortHelp)
{
  Program p;
  // With no words at all check returns no message, but it prints the title, the usage and a hint
  // in place of full help.
  EXPECT_EQ(p.check({}), "");
  EXPECT_EQ(p.printed,
            std::string(kTitleAndUsage) + "Please specify --help or -h to get the command line information.\n");

  // Nothing required: no words are fine.
  CArguments none("v1.7.0 2025", "Lists.");
  const char* argv[] = {"tool"};
  none.setWords(1, argv);
  // Without required arguments, a lone program name checks with a null result.
  EXPECT_EQ(none.check(), nullptr);
}

TEST_F(ArgumentsHelp, ParagraphsWrapBeforeColumn80)
{
  CArguments args("v1", "One two three.");
  args.addPositional("first", CArguments::kFile,
                     "A description long enough to wrap: it goes on and on past the edge of a terminal of eighty "
                     "columns, twice over, until the second wrapped line is written too.");
  args.addPositional("second", CArguments::kInt, "Last.");
  const char* argv[] = {"tool"};
  args.setWords(1, argv);
  testing::internal::CaptureStdout();
  args.printHelp(true);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Two required arguments switch the heading to the plural with the left-to-right note, and a
  // long description wraps between words with continuation lines indented by two spaces.
  EXPECT_EQ(printed, "tool (v1) Copyright (c) The Test Authors\n"
                     "\n"
                     "Usage: tool <first> <second>\n" // one option only: no "[options]"
                     "\n"
                     "One two three.\n"
                     "\n"
                     "* Required arguments (should be defined in a strict left-to-right order):\n"
                     "<first>: A description long enough to wrap: it goes on and on past the edge of\n"
                     "  a terminal of eighty columns, twice over, until the second wrapped line is\n"
                     "  written too.\n"
                     "<second>: Last.\n"
                     "\n"
                     "* Optional arguments (can be defined anywhere in the command line):\n"
                     "-h, --help: Prints this help.\n");
  std::istringstream lines(printed);
  // Every printed line, headings included, must stay under 80 characters.
  for (std::string line; std::getline(lines, line);)
    EXPECT_LT(line.size(), 80u) << line;
}

} // namespace
