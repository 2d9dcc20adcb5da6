/*
 * Turns the command line into one run of a filter program. The flags are parsed as text and
 * checked, then either a terminal console holds the dialogue or a console loaded with prepared
 * answers stands in for the user; both go through the same RunFilterMain, so the program asks its
 * questions the same way in each case. Usage mistakes are reported before a run starts. The usage
 * text is built first because the help and every mistake message share it.
 */
#include "frame/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/line_kind.h"
#include "platform/console.h"
#include "platform/flag_console.h"
#include "platform/quoted_text.h"
#include "platform/terminal_console.h"
#include "platform/user_guide.h"

namespace frame {
namespace {

// Must agree with the exit statuses listed in the help's footer.
constexpr int kUsageMistake = 2;

// The replies stay text because they are handed on as typed answers, not as numbers. The parser
// writes into these fields by reference, so the object has to outlive the parse.
struct Flags {
  std::string input;
  std::string output;
  std::string before_tolerance;
  std::string tolerance;
  std::string codes = "all";
  bool overwrite = false;
  bool quiet = false;
  int threads = 0;
};

// Names come as a pair split by a comma: "-x,--example" gives "-x" here and "--example" from
// LongName.
std::string ShortName(std::string_view names) { return std::string(names.substr(0, names.find(','))); }
// Without a comma, npos + 1 wraps to 0 and the whole name is returned, as ShortName does too.
std::string LongName(std::string_view names) { return std::string(names.substr(names.find(',') + 1)); }

// The three forms: a run by flags, the dialogue, help and version.
std::string UsageLine(const FilterTexts& texts, const std::optional<AnswerFlag>& flag) {
  const std::string program(texts.program);
  const std::string answer = flag ? " " + ShortName(flag->names) + " " + std::string(flag->value) : "";
  // Lines the continuation up behind "usage: ", the program's name and a blank: 7 + 1 columns plus
  // the name, so 12 for a name of four letters.
  const std::string indent(program.size() + 8, ' ');
  return "usage: " + program + " -i IN -o OUT" + answer + " -t T [-c LIST] [--overwrite] [--quiet]\n" +
         indent + "[--threads N]\n       " + program + " [--threads N]\n       " + program +
         " --help | --version";
}

// The help's usage is the usage lines.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {}
  // Ignores what the parser would compose, so the help and the mistake messages show the same
  // forms.
  std::string make_usage(const CLI::App*, std::string) const override { return usage_ + "\n"; }

 private:
  std::string usage_;
};

// A row of the help's table of kinds: the codes in a column of their own,
// then what is done with their lines.
std::string KindRow(std::string codes, std::string_view treatment) {
  constexpr std::size_t kCodesWidth = 12;
  // Keeps at least two blanks after the codes: "any other", 9 characters, is filled to 12, while a
  // text of 11 widens its own row to 13.
  codes.resize(std::max(codes.size() + 2, kCodesWidth), ' ');
  return "  " + codes + std::string(treatment) + "\n";
}

std::string Footer(const FilterTexts& texts, const std::optional<AnswerFlag>& flag,
                   const std::string& guide_page) {
  const std::string program(texts.program);
  const std::string required = flag ? "-i, -o, " + ShortName(flag->names) + " and -t" : "-i, -o and -t";
  return "Without flags, or with --threads alone, " + program +
         " runs its dialogue.\n"
         "With flags it asks nothing: " +
         required +
         " are required, the lines it\n"
         "prints go to standard output, its warnings (a damaged input base, lines cut,\n"
         "lines written as read, a code that selects no line) and failures to standard\n"
         "error.\n"
         "\n"
         "Exit status: 0 a clean run; 3 the new base is in place, but the input base is\n"
         "damaged; 4 the new base is in place, with warnings; 1 a failure, the old base\n"
         "unchanged; 2 a usage mistake; 128 + N the signal N. At a terminal a run that\n"
         "finishes gives 0.\n"
         "\n"
         "Kinds of line, by code:\n" +
         KindRow(core::CodeRangeText(core::kWholeLineCodes, " to "), "thinned as one line") +
         KindRow(core::CodeRangeText(core::kPieceCodes, " to "),
                 "thinned piece by piece (a piece ends where its first point recurs)") +
         KindRow("any other", "copied unchanged") +
         "\n"
         "The user guide: " +
         guide_page;
}

// The codes of the passes, as the flag lists them.
std::vector<std::string> CodesListed(const std::string& codes) {
  std::vector<std::string> listed;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = codes.find(',', start);
    // Entries are neither trimmed nor dropped: "5,,450" gives "5", "" and "450", and an empty list
    // gives one empty entry. At the last entry comma is npos, and substr cuts the overlong length
    // at the end of the text.
    listed.push_back(codes.substr(start, comma - start));
    if (comma == std::string::npos) return listed;
    start = comma + 1;
  }
}

// What is wrong with a list of codes that goes on after the code that ends
// the run (-1 after its pass over all lines, 0 at once): the codes after it
// would never be used. Empty when nothing is.
std::string CodesAfterTheEnd(const std::string& codes) {
  if (std::string(platform::TrimBlanks(codes)) == "all") return "";
  const std::vector<std::string> listed = CodesListed(codes);
  // The last code is left out because nothing can follow it. For "5,0,7" the loop stops at 0 and
  // reports 7; "5,7,0" passes.
  for (std::size_t i = 0; i + 1 < listed.size(); ++i) {
    const std::optional<float> code = platform::ParseSingleReply(listed[i]);
    // An entry that does not read as a number is passed over here and still goes to the run as an
    // answer.
    if (!code || (*code != -1.0f && *code != 0.0f)) continue;
    std::string after;
    for (std::size_t k = i + 1; k < listed.size(); ++k) {
      after += (after.empty() ? "" : ",") + std::string(platform::TrimBlanks(listed[k]));
    }
    return "--codes " + codes + ": the run ends at " + std::string(platform::TrimBlanks(listed[i])) +
           (*code == 0.0f ? "" : " (all lines)") + ", so " + after + " after it would never be used";
  }
  return "";
}

// The answers of the dialogue the flags stand for, in its order.
std::vector<platform::FlagConsole::Answer> Answers(const Flags& flags,
                                                   const std::optional<AnswerFlag>& flag) {
  std::vector<platform::FlagConsole::Answer> answers = {{flags.input, "--input"}, {flags.output, "--output"}};
  if (flag) answers.push_back({flags.before_tolerance, LongName(flag->names)});
  answers.push_back({flags.tolerance, "--tolerance"});
  if (std::string(platform::TrimBlanks(flags.codes)) == "all") {
    // One answer is enough, since -1 ends the run after its pass over all lines.
    answers.push_back({"-1", "--codes"});
    return answers;
  }
  for (const std::string& code : CodesListed(flags.codes)) answers.push_back({code, "--codes"});
  // The list itself need not end the run: "5,450" becomes the answers 5, 450 and 0, the last of
  // which ends it.
  answers.push_back({"0", "--codes"});
  return answers;
}

// Returns the exit status, so that a caller can report and leave in one statement.
int UsageMistake(const std::string& program, const std::string& mistake, const std::string& usage) {
  std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), platform::QuotedText(mistake).c_str(), usage.c_str());
  return kUsageMistake;
}

}  // namespace

template <typename T>
int FilterMain(int argc, const char* const* argv, platform::FileSystem& files, FilterProgram<T>& program,
               const std::optional<std::string>& thread_setting) {
  const FilterTexts texts = program.Texts();
  const std::optional<AnswerFlag> answer_flag = program.FlagBeforeTolerance();
  const std::string name(texts.program);
  const std::string usage = UsageLine(texts, answer_flag);

  Flags flags;
  CLI::App app("Thins the lines of a line data base.", name);
  app.formatter(std::make_shared<UsageFormatter>(usage));
  app.get_formatter()->column_width(23);
  app.add_option("-i,--input", flags.input, "the input base (IN.NDX and IN.LSF)")->type_name("IN");
  app.add_option("-o,--output", flags.output, "the output base; an old one is kept without --overwrite")
      ->type_name("OUT");
  if (answer_flag) {
    app.add_option(std::string(answer_flag->names), flags.before_tolerance,
                   std::string(answer_flag->description))
        ->type_name(std::string(answer_flag->value));
  }
  app.add_option("-t,--tolerance", flags.tolerance, "tolerance in " + std::string(texts.tolerance_unit))
      ->type_name("T");
  app.add_option("-c,--codes", flags.codes, "codes of the passes in order (5,450), or all (default)")
      ->type_name("LIST");
  app.add_flag("--overwrite", flags.overwrite, "replace an existing output base");
  app.add_flag("--quiet", flags.quiet, "no summary: only warnings and failures, on standard error");
  // A number outside the range fails the parse and so ends as a usage mistake. The empty
  // description keeps the range from being printed a second time in the help.
  app.add_option(
         "--threads", flags.threads,
         "threads, 1-" + std::to_string(kMostThreads) + " (else " + kThreadsVariable + ", or all cores)")
      ->type_name("N")
      ->check(CLI::Range(1, kMostThreads).description(""));
  app.set_version_flag(
      "--version", name + " " + std::string(kVersionNumber) + " (release " + std::string(kReleaseName) + ")");
  app.footer(Footer(texts, answer_flag, platform::GuidePage(files, "filters.md")));

  // Help and version requests are thrown as kinds of ParseError, so their handlers must come
  // before the general one or they would be reported as mistakes.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return 0;
  } catch (const CLI::ParseError& mistake) {
    return UsageMistake(name, mistake.what(), usage);
  }

  RunRequest request;
  request.thread_setting = thread_setting;
  // Set only when the flag was typed, so that the field's starting 0 is not taken for a request.
  if (app.count("--threads") > 0) request.threads = flags.threads;
  std::vector<std::string> given;
  std::vector<std::string> missing;
  std::vector<std::string> required = {"--input", "--output", "--tolerance"};
  // Puts the program's own flag between output and tolerance, the dialogue's order, in which
  // missing flags are then named.
  if (answer_flag) required.insert(required.begin() + 2, LongName(answer_flag->names));
  for (const std::string& option : required) (app.count(option) > 0 ? given : missing).push_back(option);
  // These count as given although they are optional, so --quiet alone is a usage mistake and not a
  // dialogue. --threads is left out of the list, so that alone it still starts the dialogue.
  for (const char* option : {"--codes", "--overwrite", "--quiet"}) {
    if (app.count(option) > 0) given.push_back(option);
  }
  if (given.empty()) {
    platform::TerminalConsole console;
    return RunFilterMain(console, files, program, request);
  }
  if (!missing.empty()) {
    // Names all the missing flags at once: with only -i typed, and no flag of the program's own,
    // that is "--output, --tolerance".
    std::string names;
    for (const std::string& option : missing) names += (names.empty() ? "" : ", ") + option;
    return UsageMistake(name, "without a dialogue these are required: " + names, usage);
  }
  if (const std::string mistake = CodesAfterTheEnd(flags.codes); !mistake.empty()) {
    return UsageMistake(name, mistake, usage);
  }
  // Set on this path only; the dialogue above runs with the request's own default.
  request.replace_existing_output = flags.overwrite;
  platform::FlagConsole console(Answers(flags, answer_flag), flags.quiet);
  return RunFilterMain(console, files, program, request);
}

template int FilterMain<float>(int, const char* const*, platform::FileSystem&, FilterProgram<float>&,
                               const std::optional<std::string>&);
template int FilterMain<double>(int, const char* const*, platform::FileSystem&, FilterProgram<double>&,
                                const std::optional<std::string>&);

}  // namespace frame
